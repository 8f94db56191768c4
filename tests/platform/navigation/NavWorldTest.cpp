#include "platform/detail/NavWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace bw::platform::detail;

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;

NavBox box(glm::vec3 center, glm::vec3 halfExtents, float yawDegrees = 0.0f) {
    return NavBox{center, halfExtents, glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f))};
}

// A 20 x 20 m floor, 0.5 m thick, its top at y = 0, centred on the origin.
NavBox floor20() {
    return box({0.0f, -0.25f, 0.0f}, {10.0f, 0.25f, 10.0f});
}

// A wall across x = 0 from z = zMin to zMax, 2 m high, 1 m thick.
NavBox wallAcrossX(float zMin, float zMax) {
    return box({0.0f, 1.0f, 0.5f * (zMin + zMax)}, {0.5f, 1.0f, 0.5f * (zMax - zMin)});
}

NavBuildSettings smallTiles() {
    NavBuildSettings s;
    s.tileSizeMeters = 5.0f;
    return s;
}

// Steps the world at 60 frames a second until `done` holds; false if it did not within `maxFrames`.
bool stepUntil(NavWorld& world, int maxFrames, const std::function<bool()>& done,
               const std::function<void()>& eachFrame = {}) {
    for (int i = 0; i < maxFrames; ++i) {
        world.update(frameSeconds);
        if (eachFrame) eachFrame();
        if (done()) return true;
    }
    return false;
}

NavAgentState stateOf(const NavWorld& world, NavAgentId id) {
    const auto s = world.agentState(id);
    EXPECT_TRUE(s.has_value());
    return s.value_or(NavAgentState{});
}

bool insideFootprint(glm::vec3 p, const NavBox& b) {
    return std::abs(p.x - b.center.x) < b.halfExtents.x && std::abs(p.z - b.center.z) < b.halfExtents.z;
}

} // namespace

TEST(NavWorld, MeshLiesOnTheFloorAndObstacleTopsAreNotWalkable) {
    NavWorld world;
    world.addFloorBox(floor20());
    const NavBox crate = box({3.0f, 1.0f, 3.0f}, {1.0f, 1.0f, 1.0f});
    world.addObstacle(crate);
    ASSERT_TRUE(world.build()) << world.lastError();

    const auto onFloor = world.nearestWalkable({-4.0f, 0.0f, -4.0f}, 0.5f);
    ASSERT_TRUE(onFloor.has_value());
    EXPECT_NEAR(onFloor->y, 0.0f, 0.05f);
    EXPECT_NEAR(onFloor->x, -4.0f, 1e-3f);
    EXPECT_NEAR(onFloor->z, -4.0f, 1e-3f);

    // The crate's top, 2 m up, has no polygon of its own: nothing walkable within half a metre of it.
    EXPECT_FALSE(world.nearestWalkable({3.0f, 2.0f, 3.0f}, 0.5f).has_value());
}

TEST(NavWorld, NearestWalkableHonoursTheRadius) {
    NavWorld world;
    world.addFloorBox(floor20());
    const NavBox crate = box({0.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 2.0f});
    world.addObstacle(crate);
    ASSERT_TRUE(world.build()) << world.lastError();

    // The walkable area ends the agent radius (0.4 m) before the floor's edge at x = 10 and before the
    // crate's sides at |x|, |z| = 2.
    struct Case {
        glm::vec3 point;
        float radius;
        bool found;
        float expectedX;
    };
    const Case cases[] = {
        {{5.0f, 0.0f, 5.0f}, 1.0f, true, 5.0f},    // on the mesh: the point itself
        {{11.0f, 0.0f, 5.0f}, 1.0f, false, 0.0f},  // 1.4 m beyond the walkable edge
        {{11.0f, 0.0f, 5.0f}, 2.0f, true, 9.6f},   // within reach: moved onto the edge
        {{0.0f, 0.0f, 0.5f}, 1.0f, false, 0.0f},   // inside the crate, 2 m from its walkable border
        {{1.0f, 0.0f, 0.0f}, 2.0f, true, 2.4f},    // inside the crate, 1.4 m from the border
        {{11.2f, 0.0f, 11.2f}, 2.0f, false, 0.0f}, // the search square's corner reaches, the circle does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point (" << c.point.x << ", " << c.point.z << ") radius " << c.radius);
        const auto p = world.nearestWalkable(c.point, c.radius);
        ASSERT_EQ(p.has_value(), c.found);
        if (!p) continue;
        EXPECT_NEAR(p->x, c.expectedX, 0.21f); // within a voxel
        const float dx = p->x - c.point.x;
        const float dz = p->z - c.point.z;
        EXPECT_LE(std::sqrt(dx * dx + dz * dz), c.radius);
    }
}

TEST(NavWorld, HintedWalkabilityAnswersAsTheSearchWhateverTheHint) {
    NavWorld world(smallTiles());
    world.addFloorBox(floor20());
    world.addObstacle(box({3.0f, 1.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, 30.0f));
    world.addObstacle(wallAcrossX(-6.0f, 2.0f));
    world.addObstacle(box({-5.0f, 0.05f, 5.0f}, {1.0f, 0.05f, 1.0f})); // lower than a step
    ASSERT_TRUE(world.build()) << world.lastError();

    // Points every 0.3 m over the floor and past its edge, at heights on, near and well above the mesh;
    // each with no hint, with the previous point's (as along a line) and with a polygon far away.
    std::uint32_t far = 0;
    ASSERT_TRUE(world.hasWalkableNear({-8.0f, 0.0f, -8.0f}, 0.1f, far));
    const auto sweep = [&] {
        int disagreements = 0, found = 0;
        std::uint32_t running = 0;
        for (const float y : {0.0f, 0.15f, 0.6f, 2.0f}) {
            for (float z = -11.0f; z <= 11.0f; z += 0.3f) {
                for (float x = -11.0f; x <= 11.0f; x += 0.3f) {
                    const glm::vec3 p{x, y, z};
                    for (const float radius : {0.1f, 0.5f}) {
                        const bool expected = world.nearestWalkable(p, radius).has_value();
                        found += expected ? 1 : 0;
                        std::uint32_t none = 0, other = far;
                        disagreements += world.hasWalkableNear(p, radius, none) != expected;
                        disagreements += world.hasWalkableNear(p, radius, running) != expected;
                        disagreements += world.hasWalkableNear(p, radius, other) != expected;
                    }
                }
            }
        }
        EXPECT_GT(found, 1000);
        return disagreements;
    };
    EXPECT_EQ(sweep(), 0);

    // Hints from before a rebuild name polygons that are gone or changed.
    const std::uint64_t version = world.meshVersion();
    world.addObstacle(box({-8.0f, 1.0f, -8.0f}, {1.5f, 1.0f, 1.5f}));
    EXPECT_GT(world.rebuildDirtyTiles(), 0);
    EXPECT_NE(world.meshVersion(), version);
    EXPECT_EQ(sweep(), 0);
}

TEST(NavWorld, HintedWalkabilityOnARampAnswersAsTheSearch) {
    // A floor tilted 12 degrees about x beside a flat one: the ramp's polygons are not level, so their
    // heights come from the detail mesh; points run up the ramp at, near and off its surface.
    NavWorld world(smallTiles());
    world.addFloorBox(box({0.0f, -0.25f, -6.0f}, {6.0f, 0.25f, 4.0f}));
    NavBox ramp = box({0.0f, 0.55f, 1.8f}, {6.0f, 0.25f, 4.0f});
    ramp.rotation = glm::angleAxis(glm::radians(-12.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    world.addFloorBox(ramp);
    ASSERT_TRUE(world.build()) << world.lastError();

    int disagreements = 0, found = 0;
    for (const float offset : {0.0f, 0.2f, 0.5f, 0.7f, 0.9f, 1.2f, -0.4f, -0.8f}) {
        std::uint32_t running = 0;
        for (float z = -9.0f; z <= 6.5f; z += 0.2f) {
            for (float x = -6.5f; x <= 6.5f; x += 0.9f) {
                const float surface = z < -2.0f ? 0.0f : 0.5f + z * std::tan(glm::radians(12.0f));
                const glm::vec3 p{x, surface + offset, z};
                const bool expected = world.nearestWalkable(p, 0.1f).has_value();
                found += expected ? 1 : 0;
                std::uint32_t none = 0;
                disagreements += world.hasWalkableNear(p, 0.1f, none) != expected;
                disagreements += world.hasWalkableNear(p, 0.1f, running) != expected;
            }
        }
    }
    EXPECT_GT(found, 300);
    EXPECT_EQ(disagreements, 0);
}

TEST(NavWorld, AgentWalksAroundAWallAndStopsAtItsStoppingDistance) {
    NavWorld world;
    world.addFloorBox(floor20());
    const NavBox wall = wallAcrossX(-6.0f, 6.0f);
    world.addObstacle(wall);
    ASSERT_TRUE(world.build()) << world.lastError();

    NavAgentParams params;
    params.stoppingDistance = 1.5f;
    const NavAddAgentResult added = world.addAgent({-5.0f, 0.0f, 0.0f}, params);
    ASSERT_EQ(added.error, NavError::None);
    const glm::vec3 target{5.0f, 0.0f, 0.0f};
    ASSERT_EQ(world.setDestination(added.id, target), NavError::None);
    EXPECT_TRUE(stateOf(world, added.id).pathPending);

    world.update(frameSeconds);
    const NavAgentState first = stateOf(world, added.id);
    ASSERT_FALSE(first.pathPending);
    ASSERT_TRUE(first.hasPath);
    // Around the wall's end: to about (0, 6.4) and back, 2 x sqrt(4.5^2 + 6.4^2) + the wall's width,
    // about 16.6 m, against 10 m straight through.
    EXPECT_GT(first.remainingDistance, 15.5f);
    EXPECT_LT(first.remainingDistance, 18.0f);

    float lastRemaining = first.remainingDistance;
    bool crossedWall = false;
    glm::vec3 lastHeading{0.0f};
    // About 16.6 - 1.5 m at 3.5 m/s: well under 7 s.
    const bool arrived = stepUntil(
        world, 7 * 60, [&] { return stateOf(world, added.id).hasArrived; },
        [&] {
            const NavAgentState s = stateOf(world, added.id);
            crossedWall = crossedWall || insideFootprint(s.position, wall);
            if (glm::length(s.velocity) > 0.5f) lastHeading = glm::normalize(s.velocity);
            EXPECT_LE(s.remainingDistance, lastRemaining + 0.05f); // it only ever gets closer
            lastRemaining = s.remainingDistance;
        });
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(crossedWall);

    NavAgentState s = stateOf(world, added.id);
    EXPECT_FALSE(s.pathPending);
    EXPECT_FALSE(s.hasPath);
    EXPECT_LE(s.remainingDistance, params.stoppingDistance);
    // It stops at the stopping distance, not at the target.
    EXPECT_GT(glm::distance(s.position, target), 1.2f);
    EXPECT_LT(glm::distance(s.position, target), 1.6f);

    // The little speed left at the stop is braked away within a few frames, to exactly zero.
    ASSERT_TRUE(stepUntil(world, 30, [&] { return stateOf(world, added.id).velocity == glm::vec3(0.0f); }));
    s = stateOf(world, added.id);
    EXPECT_GT(glm::distance(s.position, target), 1.2f);
    EXPECT_LT(glm::distance(s.position, target), 1.6f);
    // It faces the way it came in, from one of the wall's ends towards the target.
    const glm::vec3 facing = s.rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_GT(glm::dot(facing, lastHeading), 0.95f);
    EXPECT_GT(facing.x, 0.3f);
}

TEST(NavWorld, StoppedAgentHoldsItsPathAndResumes) {
    NavWorld world;
    world.addFloorBox(floor20());
    ASSERT_TRUE(world.build()) << world.lastError();
    const NavAgentId id = world.addAgent({-8.0f, 0.0f, 0.0f}).id;
    ASSERT_EQ(world.setDestination(id, {8.0f, 0.0f, 0.0f}), NavError::None);
    stepUntil(world, 30, [] { return false; });

    world.setStopped(id, true);
    ASSERT_TRUE(stepUntil(world, 60, [&] { return stateOf(world, id).velocity == glm::vec3(0.0f); }));
    const NavAgentState held = stateOf(world, id);
    stepUntil(world, 60, [] { return false; });
    EXPECT_EQ(stateOf(world, id).position, held.position);
    EXPECT_TRUE(stateOf(world, id).hasPath);
    EXPECT_GT(stateOf(world, id).remainingDistance, 5.0f);

    world.setStopped(id, false);
    ASSERT_TRUE(stepUntil(world, 10 * 60, [&] { return stateOf(world, id).hasArrived; }));
    EXPECT_LT(glm::distance(stateOf(world, id).position, glm::vec3(8.0f, 0.0f, 0.0f)), 0.1f);
}

TEST(NavWorld, ObstacleAppearingInTheWayRebuildsItsTilesAndTheAgentGoesAround) {
    NavWorld world(smallTiles());
    world.addFloorBox(floor20());
    // A wall with a short way round at the top (z > 5) and a long one at the bottom (z < -7).
    world.addObstacle(wallAcrossX(-7.0f, 5.0f));
    ASSERT_TRUE(world.build()) << world.lastError();
    ASSERT_EQ(world.tileCount(), 16);

    const NavAgentId id = world.addAgent({-5.0f, 0.0f, 0.0f}).id;
    const glm::vec3 target{5.0f, 0.0f, 0.0f};
    ASSERT_EQ(world.setDestination(id, target), NavError::None);
    ASSERT_TRUE(stepUntil(world, 60, [&] { return stateOf(world, id).position.z > 1.0f; }))
        << "the agent should first head for the short way";

    const NavBox plug = box({0.0f, 1.0f, 7.5f}, {0.5f, 1.0f, 2.6f});
    const NavObstacleId plugId = world.addObstacle(plug);
    EXPECT_TRUE(world.hasDirtyTiles());
    const int rebuilt = world.rebuildDirtyTiles();
    EXPECT_GT(rebuilt, 0);
    EXPECT_LT(rebuilt, world.tileCount() / 2);

    bool wentBottom = false;
    bool crossedPlug = false;
    ASSERT_TRUE(stepUntil(
        world, 30 * 60, [&] { return stateOf(world, id).hasArrived; },
        [&] {
            const glm::vec3 p = stateOf(world, id).position;
            wentBottom = wentBottom || p.z < -7.0f;
            crossedPlug = crossedPlug || insideFootprint(p, plug);
        }));
    EXPECT_TRUE(wentBottom);
    EXPECT_FALSE(crossedPlug);
    EXPECT_LT(glm::distance(stateOf(world, id).position, target), 0.1f);

    // With the plug gone the short way is open again.
    ASSERT_TRUE(world.removeObstacle(plugId));
    world.rebuildDirtyTiles();
    ASSERT_EQ(world.setDestination(id, {-5.0f, 0.0f, 0.0f}), NavError::None);
    world.update(frameSeconds);
    EXPECT_LT(stateOf(world, id).remainingDistance, 18.0f);
}

TEST(NavWorld, ObstacleAppearingOnAnAgentPushesItOut) {
    NavWorld world(smallTiles());
    world.addFloorBox(floor20());
    ASSERT_TRUE(world.build()) << world.lastError();
    const NavAgentId id = world.addAgent({0.0f, 0.0f, 0.0f}).id;
    const glm::vec3 target{-8.0f, 0.0f, 0.0f};
    ASSERT_EQ(world.setDestination(id, target), NavError::None);
    world.update(frameSeconds);

    const NavBox machine = box({0.0f, 1.0f, 0.0f}, {3.0f, 1.0f, 3.0f});
    world.addObstacle(machine);
    world.update(frameSeconds);
    world.update(frameSeconds);
    const NavAgentState s = stateOf(world, id);
    EXPECT_FALSE(insideFootprint(s.position, machine));
    EXPECT_TRUE(s.pathPending || s.hasPath);
    ASSERT_TRUE(stepUntil(world, 20 * 60, [&] { return stateOf(world, id).hasArrived; }));
    EXPECT_LT(glm::distance(stateOf(world, id).position, target), 0.1f);
}

TEST(NavWorld, AgentOffTheMeshIsSnappedOrRefused) {
    NavWorld world;
    world.addFloorBox(floor20());
    const NavBox crate = box({0.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 2.0f});
    world.addObstacle(crate);
    ASSERT_TRUE(world.build()) << world.lastError();

    struct Case {
        glm::vec3 position;
        float placementRadius;
        bool added;
    };
    const Case cases[] = {
        {{10.5f, 0.0f, 3.0f}, 2.0f, true},  // just off the floor's edge
        {{0.0f, 0.0f, 1.0f}, 2.0f, true},   // inside the crate, near its side
        {{15.0f, 0.0f, 3.0f}, 2.0f, false}, // far off the floor
        {{0.0f, 0.0f, 0.0f}, 1.0f, false},  // deep inside the crate
        {{4.0f, 3.0f, 4.0f}, 2.0f, false},  // 3 m above the floor
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.position.x << ", " << c.position.y << ", " << c.position.z
                                        << ")");
        NavAgentParams params;
        params.placementRadius = c.placementRadius;
        const int before = world.agentCount();
        const NavAddAgentResult r = world.addAgent(c.position, params);
        if (!c.added) {
            EXPECT_EQ(r.error, NavError::OffMesh);
            EXPECT_EQ(r.id, NavAgentId::None);
            EXPECT_EQ(world.agentCount(), before);
            continue;
        }
        ASSERT_EQ(r.error, NavError::None);
        EXPECT_FALSE(insideFootprint(r.position, crate));
        EXPECT_LE(std::abs(r.position.x), 9.6f + 1e-3f);
        // A snapped agent is a working one: it gets a path and arrives.
        ASSERT_EQ(world.setDestination(r.id, {-8.0f, 0.0f, -8.0f}), NavError::None);
        ASSERT_TRUE(stepUntil(world, 20 * 60, [&] { return stateOf(world, r.id).hasArrived; }));
        world.removeAgent(r.id);
    }
}

TEST(NavWorld, UnreachableTargetEndsAtTheClosestReachablePoint) {
    NavWorld world;
    // Two floors with a 3 m gap between x = -1.5 and x = 1.5.
    world.addFloorBox(box({-6.0f, -0.25f, 0.0f}, {4.5f, 0.25f, 5.0f}));
    world.addFloorBox(box({6.0f, -0.25f, 0.0f}, {4.5f, 0.25f, 5.0f}));
    ASSERT_TRUE(world.build()) << world.lastError();

    const NavAgentId id = world.addAgent({-6.0f, 0.0f, 2.0f}).id;
    ASSERT_EQ(world.setDestination(id, {6.0f, 0.0f, 2.0f}), NavError::None);
    // 4.1 m to the edge at 3.5 m/s: it gets there in about 1.5 s, not crawling along the edge.
    ASSERT_TRUE(stepUntil(world, 3 * 60, [&] { return stateOf(world, id).hasArrived; }));
    const NavAgentState s = stateOf(world, id);
    EXPECT_TRUE(s.isPathPartial);
    EXPECT_FALSE(s.pathPending);
    // The left floor's walkable edge: x = -1.5 - 0.4.
    EXPECT_NEAR(s.position.x, -1.9f, 0.25f);
    EXPECT_NEAR(s.position.z, 2.0f, 0.25f);
}

TEST(NavWorld, StaleIdsNameNothing) {
    NavWorld world;
    world.addFloorBox(floor20());
    ASSERT_TRUE(world.build());
    const NavAgentId first = world.addAgent({1.0f, 0.0f, 1.0f}).id;
    ASSERT_TRUE(world.removeAgent(first));
    const NavAgentId second = world.addAgent({2.0f, 0.0f, 2.0f}).id;
    EXPECT_NE(first, second);
    EXPECT_FALSE(world.hasAgent(first));
    EXPECT_EQ(world.setDestination(first, {0.0f, 0.0f, 0.0f}), NavError::NoSuchAgent);
    EXPECT_TRUE(world.hasAgent(second));
}

TEST(NavWorld, DestinationBesideAMachineIsReachedPromptly) {
    NavWorld world;
    world.addFloorBox(floor20());
    const NavBox machine = box({4.0f, 1.0f, 0.0f}, {1.5f, 1.0f, 1.5f}, 30.0f);
    world.addObstacle(machine);
    ASSERT_TRUE(world.build()) << world.lastError();

    // As a helper picks it: the machine's side facing the agent, moved onto the walkable area.
    const glm::vec3 start{-6.0f, 0.0f, 0.0f};
    const auto beside = world.nearestWalkable({4.0f - 1.5f / std::cos(glm::radians(30.0f)), 0.0f, 0.0f}, 1.0f);
    ASSERT_TRUE(beside.has_value());
    const NavAgentId id = world.addAgent(start).id;
    ASSERT_EQ(world.setDestination(id, *beside), NavError::None);
    // About 8 m at 3.5 m/s.
    ASSERT_TRUE(stepUntil(world, 4 * 60, [&] { return stateOf(world, id).hasArrived; }));
    EXPECT_LT(glm::distance(stateOf(world, id).position, *beside), 0.1f);
}

TEST(NavWorld, AgentsSwappingPlacesPassEachOther) {
    NavWorld world;
    world.addFloorBox(floor20());
    ASSERT_TRUE(world.build()) << world.lastError();
    const glm::vec3 a0{-6.0f, 0.0f, 0.0f};
    const glm::vec3 b0{6.0f, 0.0f, 0.1f};
    const NavAgentId a = world.addAgent(a0).id;
    const NavAgentId b = world.addAgent(b0).id;
    world.setDestination(a, b0);
    world.setDestination(b, a0);
    float closest = 100.0f;
    ASSERT_TRUE(stepUntil(
        world, 10 * 60, [&] { return stateOf(world, a).hasArrived && stateOf(world, b).hasArrived; },
        [&] { closest = std::min(closest, glm::distance(stateOf(world, a).position, stateOf(world, b).position)); }));
    // Two radii of 0.4 m: they may brush, never walk through each other.
    EXPECT_GT(closest, 0.6f);
    EXPECT_LT(glm::distance(stateOf(world, a).position, b0), 0.3f);
    EXPECT_LT(glm::distance(stateOf(world, b).position, a0), 0.3f);
}
