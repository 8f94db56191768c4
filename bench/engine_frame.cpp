// Per-frame cost of the engine's own machinery: objects with an update hook and running routines.
#include "platform/World.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace bw::platform;

namespace {

// Bobs its object up and down, like the decorative movers of a factory floor.
class Bobber final : public Component {
public:
    void update() override {
        phase += time().deltaTime();
        transform().setLocalPosition(base + glm::vec3(0.0f, 0.25f * std::sin(2.0f * phase), 0.0f));
    }
    glm::vec3 base{0.0f};
    float phase = 0.0f;
};

// Half its routines wait a frame at a time, half wait timed intervals.
class Ticker final : public Component {
public:
    Routine everyFrame() {
        while (true) {
            ++steps;
            co_await nextFrame();
        }
    }
    Routine everyInterval(float s) {
        while (true) {
            ++steps;
            co_await seconds(s);
        }
    }
    long long steps = 0;
};

void EngineFrame(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    World world;
    GameObject& parent = world.createObject("Objects");
    for (int i = 0; i < objects; ++i) {
        auto& b = world.createObject("O", &parent.transform()).addComponent<Bobber>();
        b.base = glm::vec3(static_cast<float>(i % 100), 10.0f, static_cast<float>(i / 100));
        b.phase = 0.01f * static_cast<float>(i % 628);
    }
    auto& ticker = world.createObject("Routines").addComponent<Ticker>();
    for (int i = 0; i < routines; ++i) {
        if (i % 2 == 0)
            ticker.startRoutine(ticker.everyInterval(0.105f + 0.1f * static_cast<float>((i >> 1) % 10)));
        else
            ticker.startRoutine(ticker.everyFrame());
    }
    for (int i = 0; i < 60; ++i) world.step(1.0 / 60.0);
    for (auto _ : state) world.step(1.0 / 60.0);
    state.counters["routineSteps"] = static_cast<double>(ticker.steps);
}

} // namespace

BENCHMARK(EngineFrame)->Args({10000, 1000})->Args({1000, 100})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
