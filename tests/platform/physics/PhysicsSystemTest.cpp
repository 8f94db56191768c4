#include "platform/Reflection.h"
#include "support/SceneFixture.h"

#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/PhysicsSystem.h"
#include "platform/Rigidbody.h"
#include "platform/detail/PhysicsWorld.h"

#include <spdlog/sinks/ostream_sink.h>

#include <sstream>

#include <string>
#include <vector>

using namespace bw::platform;

namespace {

// Records the trigger hooks it hears, with the other side's object name.
class TriggerLog final : public Component {
public:
    void onTriggerEnter(Collider& other) override { events.push_back("enter " + other.gameObject().name()); }
    void onTriggerStay(Collider&) override { ++stays; }
    void onTriggerExit(Collider& other) override { events.push_back("exit " + other.gameObject().name()); }
    std::vector<std::string> events;
    int stays = 0;
};

// Moves its kinematic body along x at a fixed speed every physics step.
class Walker final : public Component {
public:
    void fixedUpdate() override { transform().translate({speed * time().deltaTime(), 0.0f, 0.0f}, true); }
    float speed = 5.0f;
};

} // namespace

BW_REGISTER_COMPONENT(TriggerLog) {}
BW_REGISTER_COMPONENT(Walker) {
    r.field("speed", &Walker::speed);
}

class PhysicsSystemTest : public bw::test::SceneFixture {
protected:
    GameObject& box(const char* name, glm::vec3 position, glm::vec3 size, bool trigger) {
        GameObject& go = world().createObject(name);
        go.transform().setPosition(position);
        auto& c = go.addComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return go;
    }
    GameObject& walker(glm::vec3 start) {
        GameObject& go = world().createObject("Walker");
        go.transform().setPosition(start);
        go.addComponent<CapsuleCollider>();
        go.addComponent<Rigidbody>().isKinematic = true;
        go.addComponent<Walker>();
        return go;
    }
};

TEST_F(PhysicsSystemTest, KinematicWalkerThroughAVolumeEntersStaysAndExitsOnBothSides) {
    GameObject& zone = box("Zone", {0, 1, 0}, {2, 2, 2}, true);
    auto& zoneLog = zone.addComponent<TriggerLog>();
    GameObject& w = walker({-3, 1, 0});
    auto& walkerLog = w.addComponent<TriggerLog>();
    stepFrames(120); // 2 s at 5 m/s: from x = -3 to +7, through the 2 m box
    EXPECT_EQ(zoneLog.events, (std::vector<std::string>{"enter Walker", "exit Walker"}));
    EXPECT_EQ(walkerLog.events, (std::vector<std::string>{"enter Zone", "exit Zone"}));
    // Inside while |x| < 1.5 (box half 1 + capsule radius 0.5): 3 m at 5 m/s = 0.6 s = about 30 steps.
    EXPECT_NEAR(zoneLog.stays, 30, 2);
}

TEST_F(PhysicsSystemTest, DisablingAColliderInsideSendsExitAndReEnablingEnter) {
    GameObject& zone = box("Zone", {0, 1, 0}, {4, 2, 4}, true);
    auto& log = zone.addComponent<TriggerLog>();
    GameObject& w = walker({0, 1, 0});
    w.getComponent<Walker>()->speed = 0.0f;
    stepFrames(6);
    ASSERT_EQ(log.events, (std::vector<std::string>{"enter Walker"}));
    w.getComponent<CapsuleCollider>()->setEnabled(false);
    stepFrames(6);
    EXPECT_EQ(log.events.back(), "exit Walker");
    w.getComponent<CapsuleCollider>()->setEnabled(true);
    stepFrames(6);
    EXPECT_EQ(log.events.back(), "enter Walker");
}

TEST_F(PhysicsSystemTest, DynamicBodyFallsOntoTheFloorAndFollowsItsTransform) {
    box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false);
    GameObject& ball = world().createObject("Ball");
    ball.transform().setPosition({0, 3, 0});
    ball.addComponent<SphereCollider>().radius = 0.5f;
    ball.addComponent<Rigidbody>();
    stepFrames(180);
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    // Moved from outside (a teleport): the body goes there.
    ball.transform().setPosition({5, 3, 0});
    stepFrames(2);
    EXPECT_NEAR(ball.transform().position().x, 5.0f, 0.01f);
}

TEST_F(PhysicsSystemTest, VelocityChangeAgainstDragReachesTheTerminalSpeedTheDragImplies) {
    GameObject& go = world().createObject("Pushed");
    auto& body = go.addComponent<Rigidbody>();
    go.addComponent<SphereCollider>();
    body.useGravity = false;
    body.drag = 5.0f;
    body.mass = 3.0f; // velocity changes ignore mass
    stepFrames(2);
    // Each step: v = (v + dv) / (1 + drag dt); fixed point v = dv / (drag dt) = 0.1 / 0.1 = 1.
    for (int i = 0; i < 400; ++i) {
        body.AddVelocityChange({0.1f, 0.0f, 0.0f});
        world().step(0.02);
    }
    EXPECT_NEAR(body.velocity().x, 1.0f, 0.05f);
}

// A collider made in code and then flagged a trigger (as content code does) never enters the solid world:
// entering and leaving it cost time in proportion to everything in it, which made building a scene of
// many volumes quadratic.
TEST_F(PhysicsSystemTest, TriggersMadeInCodeEnterThePhysicsWorldOnceAsTriggers) {
    box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false);
    std::vector<TriggerLog*> logs;
    for (int i = 0; i < 50; ++i)
        logs.push_back(&box("Zone", {-20.0f + i * 0.8f, 1, 0}, {0.5f, 2, 2}, true).addComponent<TriggerLog>());
    walker({-21, 1, 0});
    detail::PhysicsWorld& physics = world().system<PhysicsSystem>().physics();
    EXPECT_EQ(physics.solidObjectCount(), 0u); // nothing enters before the step that needs it
    stepFrames(2);                             // the first physics step
    EXPECT_EQ(physics.solidObjectCount(), 2u); // the floor and the walker's body
    stepFrames(540);                           // 9 s at 5 m/s: past every zone
    for (TriggerLog* log : logs) EXPECT_EQ(log->events, (std::vector<std::string>{"enter Walker", "exit Walker"}));
}

// Past Bullet's object limit the extra solids are left out, and the error names the scene, once.
TEST_F(PhysicsSystemTest, OverfillingThePhysicsWorldNamesTheSceneInsteadOfAsserting) {
    writeContent("scenes/Crowded.json", R"({"name": "Crowded", "objects": [
        {"name": "A", "components": [{"type": "BoxCollider"}]},
        {"name": "B", "position": [3, 0, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "C", "position": [6, 0, 0], "components": [{"type": "BoxCollider"}]},
        {"name": "Zone", "components": [{"type": "BoxCollider", "isTrigger": true}]}]})");
    world().system<PhysicsSystem>().physics().setSolidObjectLimit(2);
    std::ostringstream captured;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(captured);
    log().sinks().push_back(sink);
    std::string error;
    const bool loaded = world().loadSceneFileNow(contentDir() / "scenes/Crowded.json", 5, error);
    stepFrames(3);
    box("D", {9, 0, 0}, {1, 1, 1}, false); // a fourth, later: no second message
    stepFrames(3);
    log().sinks().pop_back();
    ASSERT_TRUE(loaded) << error;
    detail::PhysicsWorld& physics = world().system<PhysicsSystem>().physics();
    EXPECT_EQ(physics.solidObjectCount(), 2u);
    EXPECT_EQ(physics.refusedObjectCount(), 2u);
    const std::string text = captured.str();
    EXPECT_NE(text.find("scene \"Crowded\""), std::string::npos) << text;
    EXPECT_NE(text.find("1 of them collide with nothing"), std::string::npos) << text;
    EXPECT_EQ(text.find("scene", text.find("scene") + 1), std::string::npos) << text;
}

// The validator refuses a scene file whose solids alone are more than the physics world holds.
TEST(PhysicsObjectLimit, CountsStaticSolidsAndBodiesButNotTriggersOrASolidOnABody) {
    World world;
    GameObject& root = world.createObject("Root");
    root.addComponent<BoxCollider>();                     // 1: a static solid
    root.addComponent<SphereCollider>().isTrigger = true; // a trigger: none
    GameObject& body = world.createObject("Body", &root.transform());
    body.addComponent<Rigidbody>();                                            // 2: the body
    world.createObject("Part", &body.transform()).addComponent<BoxCollider>(); // part of the body's object
    EXPECT_EQ(solidPhysicsObjects({&root}), 2u);
}
