// Navigation costs: a full build of a factory-sized floor, the rebuild when a machine pops in,
// a crowd update and a nearest-walkable query.
#include "platform/detail/NavWorld.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace bw::platform::detail;

namespace {

// A 60 x 60 m floor with 20 machine-sized boxes (2-4 m, some turned) in a loose grid.
void addFactory(NavWorld& world) {
    world.addFloorBox(NavBox{{0.0f, -0.25f, 0.0f}, {30.0f, 0.25f, 30.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)});
    for (int i = 0; i < 20; ++i) {
        const float x = -24.0f + 12.0f * static_cast<float>(i % 5);
        const float z = -22.0f + 14.0f * static_cast<float>(i / 5);
        const float size = 1.0f + 0.5f * static_cast<float>(i % 3);
        const float yaw = glm::radians(15.0f * static_cast<float>(i % 4));
        world.addObstacle(NavBox{{x, 1.0f, z}, {size, 1.0f, size * 0.8f}, glm::angleAxis(yaw, glm::vec3(0, 1, 0))});
    }
}

void BM_BuildFactoryFloor(benchmark::State& state) {
    NavBuildSettings settings;
    settings.tileSizeMeters = static_cast<float>(state.range(0));
    for (auto _ : state) {
        NavWorld world(settings);
        addFactory(world);
        if (!world.build()) state.SkipWithError(world.lastError().c_str());
        benchmark::DoNotOptimize(world.polygonCount());
    }
    NavWorld world(settings);
    addFactory(world);
    world.build();
    state.counters["tiles"] = world.tileCount();
    state.counters["polys"] = world.polygonCount();
}
BENCHMARK(BM_BuildFactoryFloor)->Arg(10)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// A 2 x 2 m machine appearing between two tiles, then going again: two rebuilds per iteration.
void BM_MachinePopsInAndOut(benchmark::State& state) {
    NavWorld world;
    addFactory(world);
    world.build();
    int tiles = 0;
    for (auto _ : state) {
        const NavObstacleId id = world.addObstacle(NavBox{{0.5f, 1.0f, 5.0f}, {1.0f, 1.0f, 1.0f}});
        tiles = world.rebuildDirtyTiles();
        world.removeObstacle(id);
        world.rebuildDirtyTiles();
    }
    state.counters["tilesPerChange"] = tiles;
}
BENCHMARK(BM_MachinePopsInAndOut)->Unit(benchmark::kMillisecond);

// N agents criss-crossing the factory, each sent on again when it arrives.
void BM_CrowdUpdate(benchmark::State& state) {
    NavWorld world;
    addFactory(world);
    world.build();
    const int n = static_cast<int>(state.range(0));
    std::vector<NavAgentId> ids;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        ids.push_back(world.addAgent({25.0f * std::cos(a), 0.0f, 25.0f * std::sin(a)}).id);
        world.setDestination(ids.back(), {-25.0f * std::cos(a), 0.0f, -25.0f * std::sin(a)});
    }
    for (int i = 0; i < 30; ++i) world.update(1.0f / 60.0f);
    for (auto _ : state) {
        world.update(1.0f / 60.0f);
        state.PauseTiming();
        for (NavAgentId id : ids) {
            const auto s = world.agentState(id);
            if (s && s->hasArrived) world.setDestination(id, -s->position);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CrowdUpdate)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

void BM_NearestWalkable(benchmark::State& state) {
    NavWorld world;
    addFactory(world);
    world.build();
    int i = 0;
    for (auto _ : state) {
        const float x = static_cast<float>((i * 7) % 56) - 28.0f;
        const float z = static_cast<float>((i * 13) % 56) - 28.0f;
        benchmark::DoNotOptimize(world.nearestWalkable({x, 0.0f, z}, 1.0f));
        ++i;
    }
}
BENCHMARK(BM_NearestWalkable);

} // namespace

BENCHMARK_MAIN();
