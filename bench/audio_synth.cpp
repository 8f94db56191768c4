// Cost of making the game's sounds at start-up, and of mixing one device buffer.
#include "platform/AudioMixer.h"
#include "platform/detail/SynthEffects.h"
#include "platform/detail/SynthMusic.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using bw::platform::AudioMixer;

// One iteration makes all six effects in turn, so the reported time is for the whole set and not
// for a single sound. DoNotOptimize keeps the compiler from dropping results that nothing reads.
void BM_SynthEffects(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(bw::platform::detail::synthGetSound(AudioMixer::outputRate));
        benchmark::DoNotOptimize(bw::platform::detail::synthDropSound(AudioMixer::outputRate));
        benchmark::DoNotOptimize(bw::platform::detail::synthUnlockSound(AudioMixer::outputRate));
        benchmark::DoNotOptimize(bw::platform::detail::synthUpgradeSound(AudioMixer::outputRate));
        benchmark::DoNotOptimize(bw::platform::detail::synthWinSound(AudioMixer::outputRate));
        benchmark::DoNotOptimize(bw::platform::detail::synthMoneySound(AudioMixer::outputRate));
    }
}
BENCHMARK(BM_SynthEffects)->Unit(benchmark::kMillisecond);

// Timed apart from the effects, so a change in the cost of the music loop shows on its own.
void BM_SynthMusic(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(bw::platform::detail::synthMusicLoop(AudioMixer::outputRate));
}
BENCHMARK(BM_SynthMusic)->Unit(benchmark::kMillisecond);

// One 1024-frame device buffer with the music and four effects sounding.
void BM_MixBuffer(benchmark::State& state) {
    // The world, the channels and the playing clips are set up before the timed loop, so only the
    // rendering is measured.
    bw::platform::World world;
    AudioMixer& mixer = world.system<AudioMixer>();
    const auto music = mixer.openChannel();
    const auto effects = mixer.openChannel();
    mixer.play(music, "music", 0.5f, true);
    // All four clips share the one effects channel, apart from the music's.
    for (const char* clip : {"get", "drop", "money", "win"}) mixer.play(effects, clip, 1.0f, true);
    mixer.setChannel(effects, 1.0f, 1.15f);
    // Two floats per frame: 1024 frames need 2048 values, while render takes the frame count.
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        mixer.render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixBuffer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
