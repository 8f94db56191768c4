#include "platform/NavMeshAgent.h"
#include "platform/NavMeshObstacle.h"
#include "platform/NavMeshSurface.h"
#include "platform/NavMeshSystem.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using bw::platform::GameObject;
using bw::platform::NavMeshAgent;
using bw::platform::NavMeshObstacle;
using bw::platform::NavMeshSystem;

namespace {

// A 20 x 20 m floor (a unit plane scaled up), a wall across x = 0 from z = -6 to z = 6, a machine that
// starts hidden, and a helper west of the wall.
const char* factoryScene = R"({"name": "NavFactory", "objects": [
    {"name": "Floor", "scale": [20, 1, 20], "components": [{"type": "NavMeshSurface"}]},
    {"name": "Wall", "position": [0, 1, 0], "scale": [1, 2, 12], "components": [{"type": "NavMeshObstacle"}]},
    {"name": "Machine", "active": false, "position": [0, 1, 8], "components": [
        {"type": "NavMeshObstacle", "size": [1, 2, 4.2]}]},
    {"name": "Helper", "position": [-5, 0, 0], "components": [
        {"type": "NavMeshAgent", "speed": 4, "stoppingDistance": 0.5}]}
]})";

class NavMeshAgentTest : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        std::string error;
        const auto file = writeContent("scenes/nav.json", factoryScene);
        ASSERT_TRUE(world().loadSceneFileNow(file, 1, error)) << error;
        helper = world().findByPath("/Helper");
        ASSERT_NE(helper, nullptr);
        agent = helper->getComponent<NavMeshAgent>();
        ASSERT_NE(agent, nullptr);
    }

    // Steps frames until the agent reads as arrived the way game code tests it; false after `maxFrames`.
    bool walkUntilArrived(int maxFrames, const std::function<void()>& eachFrame = {}) {
        for (int i = 0; i < maxFrames; ++i) {
            stepFrames(1);
            if (eachFrame) eachFrame();
            if (!agent->pathPending && agent->remainingDistance <= agent->stoppingDistance &&
                (!agent->hasPath || agent->velocity == glm::vec3(0.0f)))
                return true;
        }
        return false;
    }

    glm::vec3 position() const { return helper->transform().position(); }

    GameObject* helper = nullptr;
    NavMeshAgent* agent = nullptr;
};

bool inside(glm::vec3 p, glm::vec3 center, glm::vec3 half) {
    return std::abs(p.x - center.x) < half.x && std::abs(p.z - center.z) < half.z;
}

} // namespace

TEST_F(NavMeshAgentTest, SceneLoadBuildsTheMeshAndTheAgentWalksItsObjectAroundTheWall) {
    auto& nav = world().system<NavMeshSystem>();
    ASSERT_TRUE(nav.isBuilt());
    EXPECT_TRUE(agent->isOnNavMesh);
    // The wall's footprint is cut out; the floor around it is walkable.
    EXPECT_FALSE(nav.nearestWalkable({0.0f, 0.0f, 0.0f}, 0.5f).has_value());
    EXPECT_TRUE(nav.nearestWalkable({-3.0f, 0.0f, 0.0f}, 0.5f).has_value());

    const glm::vec3 target{5.0f, 0.0f, 0.0f};
    ASSERT_TRUE(agent->SetDestination(target));
    EXPECT_TRUE(agent->pathPending);
    stepFrames(1);
    EXPECT_FALSE(agent->pathPending);
    EXPECT_GT(agent->remainingDistance, 15.0f); // around the wall's end, not 10 m straight through

    bool crossed = false;
    // About 16 m at 4 m/s.
    ASSERT_TRUE(walkUntilArrived(7 * 60, [&] {
        crossed = crossed || inside(position(), {0.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 6.0f});
    }));
    EXPECT_FALSE(crossed);
    EXPECT_LT(glm::distance(position(), target), 0.6f);
    EXPECT_NEAR(position().y, 0.0f, 0.05f);
    // The object turned the way it walked: it last went towards +x.
    EXPECT_GT((helper->transform().rotation() * glm::vec3(0.0f, 0.0f, 1.0f)).x, 0.3f);
}

TEST_F(NavMeshAgentTest, MachinePoppingInCutsItsTilesAndTheAgentGoesTheOtherWay) {
    auto& nav = world().system<NavMeshSystem>();
    GameObject* machine = world().findByPath("/Machine");
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(nav.nearestWalkable({0.0f, 0.0f, 8.0f}, 0.3f).has_value());

    // The machine closes the way round the wall's north end; the agent heads there first
    // (it starts a little north of the middle).
    helper->transform().setPosition({-5.0f, 0.0f, 1.0f});
    stepFrames(1);
    ASSERT_TRUE(agent->SetDestination({5.0f, 0.0f, 1.0f}));
    stepFrames(30);
    ASSERT_GT(position().z, 1.5f);

    machine->setActive(true);
    stepFrames(1);
    EXPECT_FALSE(nav.nearestWalkable({0.0f, 0.0f, 8.0f}, 0.3f).has_value());

    bool wentSouth = false;
    bool crossedMachine = false;
    ASSERT_TRUE(walkUntilArrived(20 * 60, [&] {
        wentSouth = wentSouth || position().z < -6.0f;
        crossedMachine = crossedMachine || inside(position(), {0.0f, 0.0f, 8.0f}, {0.5f, 0.0f, 2.1f});
    }));
    EXPECT_TRUE(wentSouth);
    EXPECT_FALSE(crossedMachine);
    EXPECT_LT(glm::distance(position(), glm::vec3(5.0f, 0.0f, 1.0f)), 0.6f);

    // Hidden again, its tiles are walkable again.
    machine->setActive(false);
    stepFrames(1);
    EXPECT_TRUE(nav.nearestWalkable({0.0f, 0.0f, 8.0f}, 0.3f).has_value());
}

TEST_F(NavMeshAgentTest, ObstacleGrowingInIsCutOutOnceItKeepsStill) {
    auto& nav = world().system<NavMeshSystem>();
    GameObject* machine = world().findByPath("/Machine");
    // A pop-in: shown at scale 0, then grown to full size over a few frames.
    machine->transform().setLocalScale(glm::vec3(0.0f));
    machine->setActive(true);
    for (int i = 1; i <= 10; ++i) {
        machine->transform().setLocalScale(glm::vec3(0.1f * static_cast<float>(i)));
        stepFrames(1);
    }
    // While it grew nothing was cut out; a quarter of a second after it stopped, its full box is.
    EXPECT_TRUE(nav.nearestWalkable({0.0f, 0.0f, 8.0f}, 0.3f).has_value());
    stepFrames(14);
    EXPECT_TRUE(nav.nearestWalkable({0.0f, 0.0f, 8.0f}, 0.3f).has_value());
    stepFrames(2);
    EXPECT_FALSE(nav.nearestWalkable({0.0f, 0.0f, 8.0f}, 0.3f).has_value());
    EXPECT_FALSE(nav.nearestWalkable({0.0f, 0.0f, 9.8f}, 0.3f).has_value());
}

TEST_F(NavMeshAgentTest, StandsStillWhileTimeIsStoppedOrTheAgentIsHeld) {
    ASSERT_TRUE(agent->SetDestination({-5.0f, 0.0f, -8.0f}));
    stepFrames(20);
    const glm::vec3 before = position();
    EXPECT_GT(glm::distance(before, glm::vec3(-5.0f, 0.0f, 0.0f)), 0.3f);

    setTimeScale(0.0f);
    stepFrames(60);
    EXPECT_EQ(position(), before);
    setTimeScale(1.0f);

    agent->isStopped = true;
    stepFrames(60); // brakes, then holds
    const glm::vec3 held = position();
    stepFrames(30);
    EXPECT_EQ(position(), held);
    EXPECT_EQ(agent->velocity, glm::vec3(0.0f));
    EXPECT_TRUE(agent->hasPath);

    agent->isStopped = false;
    ASSERT_TRUE(walkUntilArrived(5 * 60));
    EXPECT_LT(glm::distance(position(), glm::vec3(-5.0f, 0.0f, -8.0f)), 0.6f);
}

TEST_F(NavMeshAgentTest, SpeedSetByGameCodeTakesEffect) {
    agent->speed = 1.0f;
    agent->acceleration = 100.0f;
    ASSERT_TRUE(agent->SetDestination({-5.0f, 0.0f, -8.0f}));
    stepFrames(61);
    // One second at 1 m/s (the first frame computes the path).
    EXPECT_NEAR(glm::distance(position(), glm::vec3(-5.0f, 0.0f, 0.0f)), 1.0f, 0.1f);
}

TEST_F(NavMeshAgentTest, DisabledAgentLeavesTheTransformFreeAndRejoinsWhereItStands) {
    ASSERT_TRUE(agent->SetDestination({-5.0f, 0.0f, 8.0f}));
    stepFrames(10);
    agent->setEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh);
    EXPECT_FALSE(agent->hasPath);
    EXPECT_FALSE(agent->SetDestination({-5.0f, 0.0f, -8.0f}));

    // Walked in a straight line by game code, the agent off.
    helper->transform().setPosition({6.0f, 0.0f, -3.0f});
    stepFrames(5);
    EXPECT_EQ(position(), glm::vec3(6.0f, 0.0f, -3.0f));

    agent->setEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh);
    EXPECT_NEAR(position().x, 6.0f, 1e-3f);
    EXPECT_NEAR(position().z, -3.0f, 1e-3f);
    ASSERT_TRUE(agent->SetDestination({8.0f, 0.0f, -3.0f}));
    ASSERT_TRUE(walkUntilArrived(3 * 60));
    EXPECT_LT(glm::distance(position(), glm::vec3(8.0f, 0.0f, -3.0f)), 0.6f);
}

TEST_F(NavMeshAgentTest, MovingTheObjectWarpsTheAgentWhichKeepsItsDestination) {
    ASSERT_TRUE(agent->SetDestination({-8.0f, 0.0f, -8.0f}));
    stepFrames(10);
    helper->transform().setPosition({5.0f, 0.0f, 5.0f});
    stepFrames(1);
    EXPECT_LT(glm::distance(position(), glm::vec3(5.0f, 0.0f, 5.0f)), 0.2f);
    EXPECT_TRUE(agent->hasPath || agent->pathPending);
    // From the east side the way round the wall's north end is the short one.
    ASSERT_TRUE(walkUntilArrived(10 * 60));
    EXPECT_LT(glm::distance(position(), glm::vec3(-8.0f, 0.0f, -8.0f)), 0.6f);
}

TEST_F(NavMeshAgentTest, FieldsAndOperationsAreReachableByName) {
    const auto* type = bw::platform::Registry::instance().find("NavMeshAgent");
    ASSERT_NE(type, nullptr);
    for (const char* field : {"speed", "acceleration", "angularSpeed", "stoppingDistance", "isStopped", "velocity",
                              "remainingDistance", "pathPending", "hasPath", "destination"}) {
        SCOPED_TRACE(field);
        EXPECT_NE(type->field(field), nullptr);
    }
    // The scene's settings reached the component.
    EXPECT_FLOAT_EQ(agent->speed, 4.0f);
    EXPECT_FLOAT_EQ(agent->stoppingDistance, 0.5f);
    ASSERT_NE(type->operation("SetDestination"), nullptr);
    bw::platform::Json result;
    std::string error;
    struct NoRefs : bw::platform::RefResolver {
        GameObject* resolveObject(const std::string&, std::string& e) override { return (e = "none"), nullptr; }
        std::string describe(const GameObject&) const override { return ""; }
    } refs;
    ASSERT_TRUE(
        type->operation("SetDestination")
            ->call(*agent, bw::platform::Json::array({bw::platform::Json::array({-5, 0, 6})}), refs, result, error))
        << error;
    EXPECT_EQ(result, true);
    EXPECT_TRUE(agent->pathPending);
}
