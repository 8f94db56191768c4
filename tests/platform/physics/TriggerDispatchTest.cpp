#include "platform/Reflection.h"
#include "support/SceneFixture.h"

#include "platform/Collider.h"
#include "platform/Rigidbody.h"

#include <string>
#include <vector>

using namespace bw::platform;

namespace {

// Counts the trigger hooks its object hears.
class HookCounter final : public Component {
public:
    void onTriggerEnter(Collider& other) override {
        ++enters;
        lastOther = other.gameObject().name();
    }
    void onTriggerStay(Collider&) override { ++stays; }
    void onTriggerExit(Collider&) override { ++exits; }
    int enters = 0, stays = 0, exits = 0;
    std::string lastOther;
};

// On the first Enter it hears, disables a partner component and destroys the other side's object.
class Spoiler final : public Component {
public:
    void onTriggerEnter(Collider& other) override {
        if (done) return;
        done = true;
        if (Component* p = partner.get()) p->setEnabled(false);
        world().destroy(other.gameObject());
    }
    Handle<Component> partner;
    bool done = false;
};

} // namespace

BW_REGISTER_COMPONENT(HookCounter) {}
BW_REGISTER_COMPONENT(Spoiler) {}

class TriggerDispatch : public bw::test::SceneFixture {
protected:
    GameObject& zone(glm::vec3 at) {
        GameObject& go = world().createObject("Zone");
        go.transform().setPosition(at);
        auto& c = go.addComponent<BoxCollider>();
        c.size = {2, 2, 2};
        c.isTrigger = true;
        return go;
    }
};

// A kinematic body whose collider sits on a child object: the collider's object, the body's object and the
// volume's object all hear it; an object with neither collider nor body in the pair hears nothing.
TEST_F(TriggerDispatch, ReachesTheColliderObjectTheBodyObjectAndTheVolume) {
    GameObject& z = zone({0, 0, 0});
    auto& zoneHooks = z.addComponent<HookCounter>();
    GameObject& carrier = world().createObject("Carrier");
    carrier.transform().setPosition({0, 0, 0});
    carrier.addComponent<Rigidbody>().isKinematic = true;
    auto& carrierHooks = carrier.addComponent<HookCounter>();
    GameObject& hand = world().createObject("Hand", &carrier.transform());
    hand.transform().setLocalPosition({0.5f, 0, 0});
    hand.addComponent<SphereCollider>().radius = 0.3f;
    auto& handHooks = hand.addComponent<HookCounter>();
    GameObject& bystander = world().createObject("Bystander", &carrier.transform());
    auto& bystanderHooks = bystander.addComponent<HookCounter>();

    stepFrames(6); // about 5 fixed steps
    EXPECT_EQ(zoneHooks.enters, 1);
    EXPECT_EQ(zoneHooks.lastOther, "Hand");
    EXPECT_EQ(handHooks.enters, 1);
    EXPECT_EQ(handHooks.lastOther, "Zone");
    EXPECT_EQ(carrierHooks.enters, 1);
    EXPECT_EQ(carrierHooks.lastOther, "Zone");
    EXPECT_EQ(bystanderHooks.enters, 0);
    EXPECT_GE(zoneHooks.stays, 4);
    EXPECT_EQ(carrierHooks.stays, zoneHooks.stays);

    // Moving the body carries the child collider out: Exit for all three.
    carrier.transform().setPosition({10, 0, 0});
    stepFrames(3);
    EXPECT_EQ(zoneHooks.exits, 1);
    EXPECT_EQ(handHooks.exits, 1);
    EXPECT_EQ(carrierHooks.exits, 1);
}

// The volume's first listener disables the second and destroys the walker during the Enter dispatch: the
// disabled one is skipped, the destroyed side is not called, and the pair's later events (a Stay in the
// same step, the Exit after the removal) have no walker to name, so nobody hears them.
TEST_F(TriggerDispatch, SkipsComponentsDisabledOrDestroyedMidDispatch) {
    GameObject& z = zone({0, 0, 0});
    auto& spoiler = z.addComponent<Spoiler>();
    auto& silenced = z.addComponent<HookCounter>();
    spoiler.partner = &silenced;
    GameObject& walker = world().createObject("Walker");
    walker.addComponent<Rigidbody>().isKinematic = true;
    walker.addComponent<SphereCollider>().radius = 0.5f;
    const Handle<GameObject> walkerHandle(&walker);

    stepFrames(6);
    EXPECT_TRUE(spoiler.done);
    EXPECT_EQ(silenced.enters, 0);
    EXPECT_EQ(silenced.stays, 0);
    EXPECT_FALSE(walkerHandle.exists());
    silenced.setEnabled(true);
    stepFrames(6);
    EXPECT_EQ(silenced.enters + silenced.stays + silenced.exits, 0);
}
