// What the rolling record adds to a frame: the recorder's calls of one headless frame (the frame op, and
// every 60th frame the second's bytes handed to the writer thread, which appends them to a file). The
// whole frame of the busiest factory costs 10-15 us (headless_factory); the goal is under 2% of that.
#include "app/Recorder.h"

#include "platform/World.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

namespace {

void RollingRecordPerFrame(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bw-bench-rolling-" + std::to_string(::getpid()) + ".bwr");
    bw::platform::World world(bw::platform::WorldConfig{});
    bw::app::Recorder recorder;
    bw::platform::ReplayHeader header;
    bw::app::Recorder::Settings settings;
    settings.file = file;
    std::string error;
    if (!recorder.start(header, settings, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint64_t frame = 0;
    for (auto _ : state) {
        recorder.frame(1.0 / 60.0);
        recorder.afterFrame(++frame, world, nullptr);
    }
    recorder.finish(frame);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
}
BENCHMARK(RollingRecordPerFrame);

// A windowed frame: the loop's input (unchanged) and a measured frame length.
void RollingRecordPerWindowedFrame(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("bw-bench-rolling-w-" + std::to_string(::getpid()) + ".bwr");
    bw::platform::World world(bw::platform::WorldConfig{});
    bw::app::Recorder recorder;
    bw::app::Recorder::Settings settings;
    settings.file = file;
    std::string error;
    if (!recorder.start(bw::platform::ReplayHeader{}, settings, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint64_t frame = 0;
    bw::platform::Input input;
    for (auto _ : state) {
        input.joystick.x = (frame & 8) != 0 ? 0.5f : -0.5f;
        recorder.input(input);
        recorder.frame(0.016733);
        recorder.afterFrame(++frame, world, nullptr);
    }
    recorder.finish(frame);
    state.counters["bytes/frame"] =
        static_cast<double>(std::filesystem::file_size(file)) / static_cast<double>(std::max<std::uint64_t>(frame, 1));
    std::filesystem::remove(file);
}
BENCHMARK(RollingRecordPerWindowedFrame);

} // namespace

BENCHMARK_MAIN();
