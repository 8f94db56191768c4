// One physics step of a factory-like load: characters walking through a field of trigger volumes
// (dynamic bodies pushed by a velocity change per step against damping, and kinematic ones moved by pose),
// plus items resting asleep on the floor. The same scenes without volumes give Bullet's share.
//
//   build/bench/physics_step [google benchmark flags]

#include "platform/detail/PhysicsWorld.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using bw::platform::detail::PhysicsWorld;
using bw::platform::detail::ShapeType;

namespace {

constexpr float dt = 0.02f;
constexpr float moverDrag = 5.0f;

struct SceneSetup {
    const char* name;
    int dynamicMovers;
    int kinematicMovers;
    int resting;
    int triggers;
    int layoutCells; // size of the floor, in 4 m cells; the volumes fill the first `triggers` cells
};

const SceneSetup small{"small", 12, 4, 4, 50, 50};
const SceneSetup large{"large", 250, 150, 100, 200, 200};
const SceneSetup smallSolids{"small-no-triggers", 12, 4, 4, 0, 50};
const SceneSetup largeSolids{"large-no-triggers", 250, 150, 100, 0, 200};

// Deterministic layout: volumes on a 4 m grid (boxes 3 x 2 x 3 m with 1 m gaps), movers on three lanes per
// row of volumes, resting items scattered by a fixed sequence.
struct Scene {
    struct Mover {
        PhysicsWorld::BodyId body;
        glm::vec3 position{0.0f}; // kinematic movers: where they are put next
        float dir = 1.0f;         // kinematic movers: along x
        float speed = 3.0f;
        bool kinematic = false;
        float rowZ = 0.0f;
        int waypoint = 1; // dynamic movers: the loop corner they head for
    };

    explicit Scene(const SceneSetup& setup) {
        const int n = std::max(setup.layoutCells, 1);
        cols = int(std::ceil(std::sqrt(double(n))));
        rows = (n + cols - 1) / cols;
        width = 4.0f * float(cols);
        depth = 4.0f * float(rows);

        PhysicsWorld::ColliderDesc floor;
        floor.shape.halfExtents = {width * 0.5f + 8.0f, 0.5f, depth * 0.5f + 8.0f};
        floor.position = {width * 0.5f, -0.5f, depth * 0.5f};
        world.addCollider(floor);

        for (int i = 0; i < setup.triggers; ++i) {
            PhysicsWorld::ColliderDesc v;
            v.shape.halfExtents = {1.5f, 1.0f, 1.5f};
            v.position = {(float(i % cols) + 0.5f) * 4.0f, 1.0f, (float(i / cols) + 0.5f) * 4.0f};
            v.isTrigger = true;
            world.addCollider(v);
        }

        // Dynamic movers walk loops around their row of volumes (out on one side, back on the other), all
        // at the row's speed so that they follow each other; kinematic movers walk the row's centre line
        // back and forth. Both cross a volume about every 4 m.
        const int movers = setup.dynamicMovers + setup.kinematicMovers;
        for (int j = 0; j < movers; ++j) {
            const bool kinematic = j >= setup.dynamicMovers;
            const int row = j % rows;
            const float rowZ = (float(row) + 0.5f) * 4.0f;
            const float speed = 3.0f + 0.5f * float(row % 5);
            Mover m;
            m.speed = speed;
            m.kinematic = kinematic;
            m.rowZ = rowZ;
            const int index = kinematic ? j - setup.dynamicMovers : j;
            const int perRow = ((kinematic ? setup.kinematicMovers : setup.dynamicMovers) + rows - 1) / rows;
            const float along = (float(index / rows) + 0.5f) / float(std::max(perRow, 1));
            if (kinematic) {
                m.position = {along * width, 0.0f, rowZ};
                m.dir = index % 2 == 0 ? 1.0f : -1.0f;
            } else {
                // Spread evenly around the loop: the out leg for the first half, the back leg for the rest.
                const bool out = along < 0.5f;
                m.position = {(out ? along * 2.0f : (1.0f - along) * 2.0f) * width, 0.0f, rowZ + (out ? -0.9f : 0.9f)};
                m.waypoint = out ? 1 : 3;
            }
            PhysicsWorld::BodyDesc b;
            b.position = m.position;
            b.mass = 1.0f;
            b.linearDamping = moverDrag;
            b.isKinematic = kinematic;
            b.freezeRotation = glm::bvec3(true);
            b.sleepThreshold = 0.0f; // characters never sleep
            m.body = world.addBody(b);
            PhysicsWorld::ColliderDesc c;
            c.shape.type = ShapeType::Capsule;
            c.shape.radius = 0.4f;
            c.shape.height = 1.8f;
            c.shape.center = {0.0f, 0.9f, 0.0f};
            c.position = m.position;
            c.body = m.body;
            world.addCollider(c);
            (kinematic ? kinematicMovers : dynamicMovers).push_back(m);
        }

        // Resting items lie on the gap lines between rows, clear of the walkers.
        for (int i = 0; i < setup.resting; ++i) {
            const glm::vec3 at{std::fmod(float(i) * 0.7548776662f, 1.0f) * width, 0.25f,
                               float(i % (rows + 1)) * 4.0f + (i % 2 == 0 ? 0.3f : -0.3f)};
            PhysicsWorld::BodyDesc b;
            b.position = at;
            b.mass = 10.0f;
            b.linearDamping = 5.0f;
            b.angularDamping = 5.0f;
            const auto body = world.addBody(b);
            PhysicsWorld::ColliderDesc c;
            c.shape.halfExtents = glm::vec3(0.25f);
            c.position = at;
            c.body = body;
            world.addCollider(c);
            restingBodies.push_back(body);
        }
    }

    // The loop's corners: out along z - 0.9, across, back along z + 0.9, across.
    glm::vec3 corner(const Mover& m, int k) const {
        switch (k % 4) {
        case 0:
            return {0.0f, 0.0f, m.rowZ - 0.9f};
        case 1:
            return {width, 0.0f, m.rowZ - 0.9f};
        case 2:
            return {width, 0.0f, m.rowZ + 0.9f};
        default:
            return {0.0f, 0.0f, m.rowZ + 0.9f};
        }
    }

    // The inputs of one step: velocity changes for the dynamic movers, poses for the kinematic ones.
    void drive() {
        for (Mover& m : dynamicMovers) {
            glm::vec3 p = world.bodyPosition(m.body);
            p.y = 0.0f;
            glm::vec3 to = corner(m, m.waypoint) - p;
            if (glm::dot(to, to) < 0.3f * 0.3f) {
                m.waypoint = (m.waypoint + 1) % 4;
                to = corner(m, m.waypoint) - p;
            }
            const float len = glm::length(to);
            if (len < 1e-4f) continue;
            // Terminal speed under damping c is dv / (c dt): this per-step change walks at `speed`.
            world.addVelocityChange(m.body, to / len * (m.speed * moverDrag * dt));
        }
        for (Mover& m : kinematicMovers) {
            m.position.x += m.dir * m.speed * dt;
            if (m.dir > 0.0f && m.position.x >= width) m.dir = -1.0f;
            if (m.dir < 0.0f && m.position.x <= 0.0f) m.dir = 1.0f;
            world.setBodyPose(m.body, m.position, glm::quat(1, 0, 0, 0));
        }
    }

    void step() {
        drive();
        world.step(dt);
    }

    int asleep() const {
        int n = 0;
        for (const auto& b : restingBodies) n += world.isSleeping(b) ? 1 : 0;
        return n;
    }

    PhysicsWorld world;
    int cols = 0, rows = 0;
    float width = 0, depth = 0;
    std::vector<Mover> dynamicMovers, kinematicMovers;
    std::vector<PhysicsWorld::BodyId> restingBodies;
};

constexpr int warmupSteps = 150; // long enough for the resting items to fall asleep

void stepBenchmark(benchmark::State& state, const SceneSetup& setup) {
    auto scene = std::make_unique<Scene>(setup);
    for (int k = 0; k < warmupSteps; ++k) scene->step();
    std::size_t overlaps = 0;
    std::size_t events = 0;
    for (auto _ : state) {
        scene->step();
        overlaps += scene->world.overlapCount();
        events += scene->world.triggerEvents().size();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["overlaps"] = double(overlaps) / n;
    state.counters["events"] = double(events) / n;
    state.counters["asleep"] = scene->asleep();
}

void registerAll() {
    // With volumes, then the same scenes without them: what Bullet's solid simulation costs on its own.
    for (const SceneSetup* setup : {&small, &large, &smallSolids, &largeSolids}) {
        const std::string name = std::string("PhysicsStep/") + setup->name;
        benchmark::RegisterBenchmark(name.c_str(), [setup](benchmark::State& s) {
            stepBenchmark(s, *setup);
        })->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
