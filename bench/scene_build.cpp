// Building a scene of many trigger volumes, up to its first physics step: from a scene file (parse, build,
// awake, start) and in code (objects made, a box collider added, then flagged a trigger, as content code
// does). The time per thousand volumes should stay flat as the count grows.
//
//   build/bench/scene_build [google benchmark flags]

#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/PhysicsSystem.h"
#include "platform/World.h"
#include "platform/detail/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using namespace bw::platform;

namespace {

constexpr double frame = 1.0 / 60.0;
constexpr int framesToFirstStep = 2; // the first fixed step (0.02 s) falls in the second frame

// Volumes on a 3 m grid, 2 x 2 x 2 m, one object each.
glm::vec3 cell(int i, int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    return {3.0f * static_cast<float>(i % side), 1.0f, 3.0f * static_cast<float>(i / side)};
}

std::filesystem::path writeScene(const std::filesystem::path& dir, int count) {
    std::filesystem::create_directories(dir / "scenes");
    const std::filesystem::path file = dir / "scenes" / ("Volumes" + std::to_string(count) + ".json");
    std::ofstream out(file);
    out << R"({"name": "Volumes", "objects": [)";
    for (int i = 0; i < count; ++i) {
        const glm::vec3 p = cell(i, count);
        out << (i == 0 ? "" : ",") << R"({"name": "Zone", "position": [)" << p.x << ", " << p.y << ", " << p.z
            << R"(], "components": [{"type": "BoxCollider", "size": [2, 2, 2], "isTrigger": true}]})";
    }
    out << "]}";
    return file;
}

// Wall time of the builds alone, reported per thousand volumes.
struct BuildClock {
    std::chrono::steady_clock::time_point began;
    double totalMs = 0.0;
    int builds = 0;
    void start() { began = std::chrono::steady_clock::now(); }
    void stop() {
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        ++builds;
    }
    void report(benchmark::State& state, int count) const {
        if (builds > 0) state.counters["ms_per_1k_volumes"] = totalMs / builds / count * 1000.0;
    }
};

std::filesystem::path workDir() {
    return std::filesystem::temp_directory_path() / ("bw-scene-build-" + std::to_string(::getpid()));
}

void BM_SceneFileOfTriggerVolumes(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path dir = workDir();
    const std::filesystem::path file = writeScene(dir, count);
    std::unique_ptr<World> world;
    BuildClock clock;
    for (auto _ : state) {
        state.PauseTiming(); // the last world's teardown is not the build
        world.reset();
        state.ResumeTiming();
        clock.start();
        WorldConfig config;
        config.contentDir = dir;
        world = std::make_unique<World>(config);
        std::string error;
        if (!world->loadSceneFileNow(file, 0, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        for (int f = 0; f < framesToFirstStep; ++f) world->step(frame);
        benchmark::DoNotOptimize(world->system<PhysicsSystem>().physics().stepCount());
        clock.stop();
    }
    world.reset();
    std::filesystem::remove_all(dir);
    clock.report(state, count);
}

void BM_TriggerVolumesMadeInCode(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::unique_ptr<World> world;
    BuildClock clock;
    for (auto _ : state) {
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
        clock.start();
        world = std::make_unique<World>();
        for (int i = 0; i < count; ++i) {
            GameObject& go = world->createObject("Zone");
            go.transform().setPosition(cell(i, count));
            auto& box = go.addComponent<BoxCollider>();
            box.size = glm::vec3(2.0f);
            box.isTrigger = true;
        }
        for (int f = 0; f < framesToFirstStep; ++f) world->step(frame);
        benchmark::DoNotOptimize(world->system<PhysicsSystem>().physics().stepCount());
        clock.stop();
    }
    world.reset();
    clock.report(state, count);
}

} // namespace

BENCHMARK(BM_SceneFileOfTriggerVolumes)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_TriggerVolumesMadeInCode)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Arg(30000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
