#include "support/SceneFixture.h"

#include "platform/Collider.h"
#include "platform/Rigidbody.h"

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

class PhysicsComponents : public bw::test::SceneFixture {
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

TEST_F(PhysicsComponents, KinematicWalkerThroughAVolumeEntersStaysAndExitsOnBothSides) {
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

TEST_F(PhysicsComponents, DisablingAColliderInsideSendsExitAndReEnablingEnter) {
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

TEST_F(PhysicsComponents, DynamicBodyFallsOntoTheFloorAndFollowsItsTransform) {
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

TEST_F(PhysicsComponents, VelocityChangeAgainstDragReachesTheTerminalSpeedTheDragImplies) {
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
