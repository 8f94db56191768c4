#pragma once

// A synthetic engine load shaped like a busy factory, built from the engine's own objects, trigger
// volumes, kinematic bodies and routines: a grid of trigger areas crossed by walking characters,
// scripted objects bobbing every frame, routines waiting timed intervals or one frame, and items
// flying in arcs. The same layout and tick order run in another engine for comparison; counts inside
// the measuring window are deterministic.

#include "platform/Collider.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

namespace bw::bench {

struct PeerConfig {
    int objects = 1000;
    int triggers = 100;
    int bodies = 20;
    int routines = 100;
    int items = 0;
    int frames = 600;
    int warmup = 60;
};

struct PeerCounts {
    long long enters = 0, exits = 0, stay = 0, timerSteps = 0, frameSteps = 0, turns = 0, arrivals = 0;
};

namespace peer {
inline bool counting = false;
inline PeerCounts counts;

class Area final : public platform::Component {
public:
    void onTriggerEnter(platform::Collider&) override { counts.enters += counting; }
    void onTriggerExit(platform::Collider&) override { counts.exits += counting; }
    void onTriggerStay(platform::Collider&) override { counts.stay += counting; }
};

// A character walking its row as a kinematic capsule through the physics: every tick its script adds
// gravity to its velocity and moves it with the body's character move, which stands it on the floor
// (one floor contact per tick) and takes the fall out of the velocity.
class Walker final : public platform::Component {
public:
    float speed = 3.0f, dir = 1.0f, width = 0.0f;
    glm::vec3 velocity{0.0f};
    platform::Rigidbody* body = nullptr;
    void start() override { body = getComponent<platform::Rigidbody>(); }
    void fixedUpdate() override {
        velocity.x = dir * speed;
        velocity.z = 0.0f;
        velocity.y -= 9.8f * time().fixedDeltaTime();
        velocity = body->moveAndSlide(velocity);
        const float x = transform().position().x;
        if (dir > 0.0f && x >= width) {
            dir = -1.0f;
            counts.turns += counting;
        } else if (dir < 0.0f && x <= 0.0f) {
            dir = 1.0f;
            counts.turns += counting;
        }
    }
};

class Bobber final : public platform::Component {
public:
    glm::vec3 base{0.0f};
    float phase = 0.0f;
    void update() override {
        phase += time().deltaTime();
        transform().setLocalPosition(base + glm::vec3(0.0f, 0.25f * std::sin(2.0f * phase), 0.0f));
    }
};

class Routines final : public platform::Component {
public:
    double acc = 0.0;
    platform::Routine timer(float w) {
        while (true) {
            counts.timerSteps += counting;
            acc += 0.5;
            co_await platform::seconds(w);
        }
    }
    platform::Routine everyFrame() {
        while (true) {
            counts.frameSteps += counting;
            acc += 0.25;
            co_await platform::nextFrame();
        }
    }
};

class Item final : public platform::Component {
public:
    glm::vec3 src{0.0f}, dst{0.0f};
    float duration = 0.5f, t = 0.0f;
    void update() override {
        t += time().deltaTime() / duration;
        if (t >= 1.0f) {
            t -= 1.0f;
            counts.arrivals += counting;
        }
        transform().setPosition(glm::mix(src, dst, t) + glm::vec3(0.0f, 8.0f * t * (1.0f - t), 0.0f));
    }
};
} // namespace peer

struct PeerResult {
    PeerCounts counts;
    long long physicsTicks = 0;
    std::vector<double> frameMs;
    double buildMs = 0.0;
    /// Processor time of this thread over the window: unlike the frame times, it leaves out the time the
    /// thread waited for the core while other programs ran on it.
    double windowCpuMs = 0.0;
};

inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

/// Builds the scene in a fresh world, runs the warm-up and the measuring window, and reports.
inline PeerResult runPeerWorkload(const PeerConfig& cfg) {
    using Clock = std::chrono::steady_clock;
    peer::counting = false;
    peer::counts = {};
    const auto buildStart = Clock::now();
    platform::World world;
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(cfg.triggers))));
    const int rows = (cfg.triggers + cols - 1) / cols;
    const float W = 4.0f * static_cast<float>(cols), D = 4.0f * static_cast<float>(rows);

    platform::GameObject& floor = world.createObject("Floor");
    floor.transform().setPosition({W * 0.5f, -0.5f, D * 0.5f});
    floor.addComponent<platform::BoxCollider>().size = {W + 8.0f, 1.0f, D + 8.0f};

    for (int i = 0; i < cfg.triggers; ++i) {
        platform::GameObject& area = world.createObject("Area");
        const int col = i % cols, row = i / cols;
        area.transform().setPosition(
            {(static_cast<float>(col) + 0.5f) * 4.0f, 1.0f, (static_cast<float>(row) + 0.5f) * 4.0f});
        auto& box = area.addComponent<platform::BoxCollider>();
        box.size = {3.0f, 2.0f, 3.0f};
        box.isTrigger = true;
        area.addComponent<peer::Area>();
    }
    for (int j = 0; j < cfg.bodies; ++j) {
        platform::GameObject& body = world.createObject("Body");
        const double frac = std::fmod(j * 0.6180339887, 1.0);
        body.transform().setPosition(
            {static_cast<float>(frac) * W, 0.91f, (static_cast<float>(j % rows) + 0.5f) * 4.0f});
        auto& capsule = body.addComponent<platform::CapsuleCollider>();
        capsule.radius = 0.4f;
        capsule.height = 1.8f;
        body.addComponent<platform::Rigidbody>().isKinematic = true;
        auto& w = body.addComponent<peer::Walker>();
        w.speed = 3.0f + 0.5f * static_cast<float>(j % 5);
        w.dir = j % 2 == 0 ? 1.0f : -1.0f;
        w.width = W;
    }
    platform::GameObject& objects = world.createObject("Objects");
    for (int i = 0; i < cfg.objects; ++i) {
        auto& b = world.createObject("O", &objects.transform()).addComponent<peer::Bobber>();
        b.base = {static_cast<float>(i % 100), 10.0f, static_cast<float>(i / 100)};
        b.phase = 0.01f * static_cast<float>(i % 628);
    }
    auto& routines = world.createObject("Routines").addComponent<peer::Routines>();
    for (int i = 0; i < cfg.items; ++i) {
        auto& item = world.createObject("Item").addComponent<peer::Item>();
        item.src = {-10.0f, 0.5f, static_cast<float>(i % 20)};
        item.dst = {-14.0f, 0.25f * static_cast<float>((i / 20) % 8), static_cast<float>(i % 20)};
        item.duration = 0.5f + 0.1f * static_cast<float>(i % 5);
        item.t = 0.1f * static_cast<float>(i % 10);
    }
    world.step(0.0); // starts everything, as the other engine's ready pass does
    for (int i = 0; i < cfg.routines; ++i) {
        if (i % 2 == 0)
            routines.startRoutine(routines.timer(0.105f + 0.1f * static_cast<float>((i >> 1) % 10)));
        else
            routines.startRoutine(routines.everyFrame());
    }
    PeerResult result;
    result.buildMs = std::chrono::duration<double, std::milli>(Clock::now() - buildStart).count();

    for (int f = 0; f < cfg.warmup; ++f) world.step(1.0 / 60.0);
    const std::uint64_t ticksBefore = world.time().fixedStepCount();
    peer::counting = true;
    result.frameMs.reserve(static_cast<std::size_t>(cfg.frames));
    const double cpuStart = threadCpuMs();
    for (int f = 0; f < cfg.frames; ++f) {
        const auto t0 = Clock::now();
        world.step(1.0 / 60.0);
        result.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    result.windowCpuMs = threadCpuMs() - cpuStart;
    peer::counting = false;
    result.physicsTicks = static_cast<long long>(world.time().fixedStepCount() - ticksBefore);
    result.counts = peer::counts;
    return result;
}

} // namespace bw::bench
