#include "platform/NavMeshObstacle.h"
#include "platform/NavMeshSystem.h"
#include "platform/World.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

using bw::platform::NavMeshSystem;

namespace {

// The paths the autopilot walks: a 20 x 20 m floor, a wall across x = 0 from z = -6 to z = 6, and a
// closed pen of four walls around (7, 7).
const char* penScene = R"({"name": "Paths", "objects": [
    {"name": "Floor", "scale": [20, 1, 20], "components": [{"type": "NavMeshSurface"}]},
    {"name": "Wall", "position": [0, 1, 0], "scale": [1, 2, 12], "components": [{"type": "NavMeshObstacle"}]},
    {"name": "PenN", "position": [7, 1, 9], "scale": [5, 2, 1], "components": [{"type": "NavMeshObstacle"}]},
    {"name": "PenS", "position": [7, 1, 5], "scale": [5, 2, 1], "components": [{"type": "NavMeshObstacle"}]},
    {"name": "PenE", "position": [9, 1, 7], "scale": [1, 2, 5], "components": [{"type": "NavMeshObstacle"}]},
    {"name": "PenW", "position": [5, 1, 7], "scale": [1, 2, 5], "components": [{"type": "NavMeshObstacle"}]}
]})";

class AutopilotPath : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        std::string error;
        const auto file = writeContent("scenes/paths.json", penScene);
        ASSERT_TRUE(world().loadSceneFileNow(file, 1, error)) << error;
    }
    NavMeshSystem& nav() { return world().system<NavMeshSystem>(); }
};

TEST_F(AutopilotPath, GoesRoundAWallInStraightWalkableLegs) {
    const auto path = nav().findPath({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f});
    ASSERT_GE(path.size(), 3u); // the wall is in the way: at least one corner
    EXPECT_NEAR(path.front().x, -5.0f, 0.05f);
    EXPECT_NEAR(path.back().x, 5.0f, 0.05f);
    float length = 0.0f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        SCOPED_TRACE(testing::Message() << i << ": (" << path[i].x << ", " << path[i].z << ") to (" << path[i + 1].x
                                        << ", " << path[i + 1].z << ")");
        EXPECT_TRUE(nav().isLineWalkable(path[i], path[i + 1]));
        length += glm::distance(path[i], path[i + 1]);
    }
    // Round either end of the wall (z = +-6, plus the agent radius): about 2 * sqrt(25 + 6.4^2) = 16.2 m.
    // A grid path that zigzags or goes the long way comes out far longer.
    EXPECT_GT(length, 15.5f);
    EXPECT_LT(length, 17.5f);
    EXPECT_FALSE(nav().isLineWalkable({-5.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}));
}

TEST_F(AutopilotPath, StraightWhenClearAndEmptyWhenUnreachableOrOffTheMesh) {
    const auto clear = nav().findPath({-5.0f, 0.0f, -8.0f}, {-5.0f, 0.0f, 8.0f});
    EXPECT_EQ(clear.size(), 2u);
    EXPECT_TRUE(nav().findPath({-5.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 7.0f}).empty());   // inside the pen
    EXPECT_TRUE(nav().findPath({-5.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 0.0f}).empty());  // far off the floor
    EXPECT_EQ(nav().findPath({-5.0f, 0.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}).size(), 1u); // already there
}

TEST_F(AutopilotPath, ASearchAfterTheMeshChangedSeesTheNewObstacle) {
    // Searches keep what they read off the mesh; a machine appearing must not leave them walking into it.
    const glm::vec3 from{-5.0f, 0.0f, 0.0f}, to{5.0f, 0.0f, 0.0f};
    const auto first = nav().findPath(from, to);
    ASSERT_GE(first.size(), 3u);
    const float side = first[1].z > 0.0f ? 1.0f : -1.0f; // the end of the wall it went round
    bw::platform::GameObject& block = world().createObject("Block");
    block.transform().setPosition({0.0f, 1.0f, side * 8.0f});
    block.transform().setLocalScale({1.0f, 2.0f, 4.0f});
    block.addComponent<bw::platform::NavMeshObstacle>();

    const auto second = nav().findPath(from, to);
    ASSERT_GE(second.size(), 3u);
    for (std::size_t i = 0; i + 1 < second.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "leg " << i);
        EXPECT_TRUE(nav().isLineWalkable(second[i], second[i + 1]));
        EXPECT_LT(second[i + 1].z * side, 6.0f); // round the other end now
    }
    EXPECT_LT(second[1].z * side, 0.0f);
}

} // namespace
