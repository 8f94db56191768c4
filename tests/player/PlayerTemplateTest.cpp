/*
 * Loads the player template from the repository's content folder and plays it through a real
 * world, so a change to the content can break these tests as well as a change to the code. One
 * test follows a single player from the claw's descent through walking, picking up an item and
 * standing still. The other spawns a fresh player for each outlook and drives it through one
 * shared buy zone. Both steer by writing the joystick input directly and then stepping frames, and
 * the input keeps its value until it is written again.
 */
#include "core/BuyZone.h"
#include "platform/Animation.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/Joystick.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/GrabControl.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"

#include <gtest/gtest.h>

#include <string>

using namespace bw;
using platform::GameObject;

namespace {

// The animator's state-name accessor is being renamed; either spelling compiles here.
template <class A> std::string stateName(A& animator) {
    // The condition depends on the template parameter, so the branch not taken is never
    // instantiated and a missing accessor causes no compile error.
    if constexpr (requires { animator.CurrentStateName(); })
        return animator.CurrentStateName();
    else
        return animator.GetCurrentStateName();
}

// The shipped player and claw templates, run in a world reading the game's own content folder.
class PlayerTemplateTest : public ::testing::Test {
protected:
    // config() is static because it runs while world_ is still being constructed.
    PlayerTemplateTest() : world_(config()) {}

    static platform::WorldConfig config() {
        platform::WorldConfig c;
        c.contentDir = std::filesystem::path(BW_SOURCE_DIR) / "content";
        return c;
    }
    void stepFrames(int n) {
        for (int i = 0; i < n; ++i) world_.step(1.0 / 60.0);
    }
    Player& spawnPlayer(glm::vec3 at) {
        GameObject& floor = world_.createObject("Floor");
        // The box is one unit high and centred at -0.5, which puts the walking surface at y = 0.
        floor.transform().setPosition({0.0f, -0.5f, 0.0f});
        floor.addComponent<platform::BoxCollider>().size = {60.0f, 1.0f, 60.0f};
        GameObject& stick = world_.createObject("Joystick");
        stick.setTag("Joystick");
        stick.addComponent<platform::Joystick>();
        std::string error;
        GameObject* prototype = world_.getTemplate("player/Player", error);
        // ASSERT_NE would not compile here, because it returns without a value and this function
        // returns a reference.
        EXPECT_NE(prototype, nullptr) << error;
        GameObject* copy = world_.instantiate(*prototype, at, platform::quatIdentity);
        return *copy->getComponent<Player>();
    }

    platform::World world_;
};

TEST_F(PlayerTemplateTest, TheClawLowersTheShippedPlayerAndTheAnimatorFollowsTheSteering) {
    Player& player = spawnPlayer({4.0f, 0.0f, -2.0f});
    ASSERT_TRUE(player.grab.exists());
    ASSERT_NE(player.getComponent<CollectedResources>(), nullptr);
    stepFrames(1);
    ASSERT_TRUE(player.animator.exists());
    ASSERT_EQ(player.transform().childCount(), 8); // body, three vehicles, two vehicle colliders, dust, claw
    // The claw is found by position as the last of the eight children, so a child added to or
    // removed from the template moves this index.
    GrabControl* claw = player.transform().child(7)->gameObject().getComponent<GrabControl>();
    ASSERT_NE(claw, nullptr);
    ASSERT_TRUE(claw->_animation.exists());

    // Carried by the claw, the body does not fall between frames.
    ASSERT_TRUE(player.rb.exists());
    EXPECT_TRUE(player.rb->isKinematic);
    // Together with the first frame this is 161 frames, about 2.7 s, enough for the descent to
    // end.
    stepFrames(160);
    ASSERT_TRUE(player.isGameStart);
    EXPECT_FALSE(player.rb->isKinematic);
    // On landing the claw is detached from the player but still exists, so the pointer taken above
    // remains usable here.
    EXPECT_EQ(claw->transform().parent(), nullptr);
    EXPECT_TRUE(claw->_animation->IsPlaying("GrabOpenAni"));

    // A loose item lies ahead; walking up the stick (no camera: world forward) runs over it.
    GameObject& item = world_.createObject("Duck");
    // The item lies three units ahead of the player's start at z = -2. Half a second of walking
    // has to pass it and go beyond z = 1.5.
    item.transform().setPosition({4.0f, 0.5f, 1.0f});
    item.addComponent<ResourcesItem>().resourcesType = ResourcesType::Duck;
    item.addComponent<platform::SphereCollider>().isTrigger = true;
    world_.input().joystick = {0.0f, 1.0f};
    stepFrames(30);
    EXPECT_GT(player.transform().position().z, 1.5f);
    const CollectedResources& stack = *player.getComponent<CollectedResources>();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.collectedResources[0].get(), &item);
    EXPECT_TRUE(item.getComponent<ResourcesItem>()->isCollected);
    EXPECT_EQ(player.playerStatus, PlayerStatus::Holding_Moving);
    world_.input().joystick = {1.0f, 0.0f};
    stepFrames(5);
    EXPECT_EQ(player.playerStatus, PlayerStatus::Holding_Moving);

    EXPECT_FLOAT_EQ(player.animator->GetFloat("WalkingSpeed"), 1.0f);
    // Only the stick is released; the item stays on the stack, so the player goes to Holding_Idle
    // and not to Idle.
    world_.input().joystick = {0.0f, 0.0f};
    stepFrames(30);
    EXPECT_EQ(player.playerStatus, PlayerStatus::Holding_Idle);
    EXPECT_EQ(stateName(*player.animator), "Holidng");
    EXPECT_NEAR(player.transform().position().y, 0.0f, 0.05f) << "stands on the floor";
}

TEST_F(PlayerTemplateTest, OnEachVehicleTheShippedPlayerTakesItsPoseAndBuyZonesSeeIt) {
    struct Case {
        PlayerOutlook look;
        const char* body; // the vehicle body shown
        const char* state;
    };
    // An empty body matches none of the three vehicle names, so on foot all of them must be
    // inactive.
    const Case cases[] = {{PlayerOutlook::Normal, "", "Idle"},
                          {PlayerOutlook::Scooter, "Scooter", "Idle"},
                          {PlayerOutlook::Car, "Car", "Driving"},
                          {PlayerOutlook::Trolley, "Trolley", "Trolley"}};
    GameObject& zoneObject = world_.createObject("Zone");
    zoneObject.transform().setPosition({0.0f, 0.0f, 0.0f});
    auto& volume = zoneObject.addComponent<platform::BoxCollider>();
    volume.isTrigger = true;
    volume.size = {2.0f, 1.0f, 2.0f};
    volume.center = {0.0f, 0.5f, 0.0f};
    BuyZone& zone = zoneObject.addComponent<BuyZone>();
    // The players start at x = -20, -10, 0 and 10, all well inside the floor, which reaches 30
    // units either way.
    float x = -20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // The vehicle is switched as the level manager does it, before the player has started.
        Player& player = spawnPlayer({x, 0.0f, -6.0f});
        x += 10.0f;
        // Set before the first frame, so the player is steerable at once and no descent has to be
        // waited for.
        player.isSkipGrab = true;
        player.ChangeOutlook(c.look);
        stepFrames(30);
        for (const char* body : {"Scooter", "Car", "Trolley"}) {
            const platform::Transform* vehicle = player.transform().find(body);
            ASSERT_NE(vehicle, nullptr);
            EXPECT_EQ(vehicle->gameObject().activeSelf(), std::string(body) == c.body) << body;
        }
        EXPECT_EQ(stateName(*player.animator), c.state);
        // Driven into a buy zone and out again: the zone sees the player come and go.
        zoneObject.transform().setPosition({player.transform().position().x, 0.0f, 0.0f});
        world_.input().joystick = {0.0f, 1.0f};
        // Both loops stop as soon as the contact changes, since the outlooks need not take the
        // same time. The limits of two and four seconds make a missed contact fail the check
        // instead of hanging the test.
        for (int i = 0; i < 120 && !zone.isInContact; ++i) stepFrames(1);
        EXPECT_TRUE(zone.isInContact);
        for (int i = 0; i < 240 && zone.isInContact; ++i) stepFrames(1);
        EXPECT_FALSE(zone.isInContact);
        // The stick is centred and the player removed before the next case, so the next player
        // starts at rest and is the only one that can touch the zone.
        world_.input().joystick = {0.0f, 0.0f};
        world_.destroy(player.gameObject());
        stepFrames(1);
    }
}

} // namespace
