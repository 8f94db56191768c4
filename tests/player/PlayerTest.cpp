/*
 * Checks the player's rules first as plain functions and then through a player stepped in a world.
 * The pure tests pin down the steering direction, the animator triggers and the correction of a
 * walk left running. The world tests make the controls and the player, step a first frame so that
 * the player has started, then push the stick and read status, rotation or position after a
 * counted number of frames. Fields that decide how the player starts, such as isSkipGrab and grab,
 * have to be set before that first frame. The claw tests work out their frame counts from
 * distance, speed and waiting time.
 */
#include "PlayerFixture.h"

#include "platform/Joystick.h"
#include "player/GrabControl.h"
#include "player/PlayerRules.h"
#include "player/StackSlots.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

// Adds the steering inputs to the player fixture. The tests that steer call makeControls before
// the first frame, because the player reads the camera's yaw when it starts.
class PlayerTest : public PlayerFixture {
protected:
    // The joystick object and a main camera tilted down 50 degrees, turned by `cameraYaw`.
    void makeControls(float cameraYaw = 0.0f) {
        GameObject& stick = world().createObject("Joystick");
        stick.setTag("Joystick");
        stick.addComponent<platform::Joystick>();
        GameObject& camera = world().createObject("Main Camera");
        camera.setTag("MainCamera");
        camera.transform().setPosition({0.0f, 20.0f, -15.0f});
        camera.transform().setRotation(platform::quatFromEuler({50.0f, cameraYaw, 0.0f}));
    }
    // The value stays in force until the next push, so a test has to push (0, 0) to release the
    // stick.
    void push(float x, float y) { world().input().joystick = {x, y}; }
};

TEST(PlayerRules, SteeringFollowsTheCameraYaw) {
    // At a yaw of 45 degrees, up on the stick becomes (sin 45, cos 45), about 0.707 on both x and
    // z. Right on the stick is a quarter turn clockwise from that, which makes z negative.
    const glm::vec3 up = steeringDirection(0.0f, 1.0f, 45.0f);
    EXPECT_NEAR(up.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(up.z, std::sqrt(0.5f), 1e-5f);
    const glm::vec3 right = steeringDirection(1.0f, 0.0f, 45.0f);
    EXPECT_NEAR(right.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(right.z, -std::sqrt(0.5f), 1e-5f);
    // The turn keeps the length of the push: the root of 0.09 + 0.16 is 0.5. A half push must not
    // be normalised to a full one.
    EXPECT_NEAR(glm::length(steeringDirection(0.3f, -0.4f, 123.0f)), 0.5f, 1e-5f);
}

TEST(PlayerRules, TriggersForEachStatusAndOutlook) {
    using S = PlayerStatus;
    using O = PlayerOutlook;
    // The flag tells setting a trigger (true) from resetting it (false).
    const TriggerChange setIdle{true, "Idle"}, setWalking{true, "Walking"}, setHolding{true, "Holding"},
        setHoldingScooter{true, "Holding_Scooter"}, resetIdle{false, "Idle"}, resetWalking{false, "Walking"},
        resetHoldingScooter{false, "Holding_Scooter"};
    // One change of status: the new and the old status, the outlook, whether items are carried on
    // the back, and the name of the animator state at that moment.
    struct Case {
        const char* what;
        S next, previous;
        O outlook;
        bool back;
        const char* state;
        std::vector<TriggerChange> expected;
    };
    // The same change of status gives different triggers by outlook, carrying side and current
    // state. Carrying off from "Walking" sets Holding, for example, while in "Holidng" the list is
    // empty because the carry state is already reached. On the car and the trolley nothing is set
    // at all.
    const std::vector<Case> cases = {
        {"stop on foot", S::Idle, S::Moving, O::Normal, false, "Walking", {resetWalking, resetHoldingScooter, setIdle}},
        {"stop on the scooter",
         S::Idle,
         S::Moving,
         O::Scooter,
         false,
         "",
         {resetWalking, resetHoldingScooter, setIdle}},
        {"walk on foot", S::Moving, S::Idle, O::Normal, false, "Idle", {resetIdle, setWalking}},
        {"ride the scooter", S::Moving, S::Idle, O::Scooter, false, "Idle", {resetWalking, setIdle}},
        {"pick up standing", S::Holding_Idle, S::Idle, O::Normal, false, "Idle", {setHolding}},
        {"pick up on the scooter", S::Holding_Idle, S::Idle, O::Scooter, false, "Idle", {setHoldingScooter}},
        {"pick up onto the back", S::Holding_Idle, S::Idle, O::Normal, true, "Idle", {setIdle}},
        {"carry off walking", S::Holding_Moving, S::Moving, O::Normal, false, "Walking", {setHolding}},
        {"carry on from standing", S::Holding_Moving, S::Holding_Idle, O::Normal, false, "Holidng", {}},
        {"already in the carry state", S::Holding_Moving, S::Moving, O::Normal, false, "Holidng", {}},
        {"back carry walking", S::Holding_Moving, S::Holding_Idle, O::Normal, true, "Idle", {setWalking}},
        {"carry on the scooter", S::Holding_Moving, S::Holding_Idle, O::Scooter, false, "", {setHoldingScooter}},
        {"back carry on the scooter", S::Holding_Moving, S::Moving, O::Scooter, true, "", {setIdle}},
        {"liftfork sets nothing", S::Moving, S::Idle, O::Car, false, "", {}},
        {"trolley sets nothing", S::Holding_Idle, S::Holding_Moving, O::Trolley, false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing whole vectors checks the order and the number of the changes too, so an extra
        // reset fails the case.
        EXPECT_EQ(statusTriggers(c.next, c.previous, c.outlook, c.back, c.state), c.expected);
    }
}

TEST(PlayerRules, StandingStopsAWalkLeftRunning) {
    // A result of 0 stops a walk value left above zero while the state is already a standing one.
    // The opposite case returns 1: idle, but still in "Holidng" with the value at 0. An empty
    // optional means that nothing is to be changed, as when the state is still "Walking".
    EXPECT_EQ(standingWalkCorrection(PlayerStatus::Idle, 0.6f, "Idle"), 0.0f);
    EXPECT_EQ(standingWalkCorrection(PlayerStatus::Holding_Idle, 0.6f, "Holidng"), 0.0f);
    EXPECT_EQ(standingWalkCorrection(PlayerStatus::Idle, 0.0f, "Holidng"), 1.0f);
    EXPECT_EQ(standingWalkCorrection(PlayerStatus::Idle, 0.6f, "Walking"), std::nullopt);
    EXPECT_EQ(standingWalkCorrection(PlayerStatus::Holding_Idle, 0.0f, "Holidng"), std::nullopt);
}

TEST_F(PlayerTest, TurnsTowardTheCameraRelativeHeadingAndStopsOnRelease) {
    makeControls(45.0f);
    Player& player = makePlayer();
    stepFrames(1);
    EXPECT_NEAR(player.cameraAngle, 45.0f, 1e-3f);
    ASSERT_TRUE(player.isGameStart);

    push(0.0f, 1.0f);
    stepFrames(1); // one physics step: 28 degrees of turn at most
    // The heading is 45 degrees away, so the first step covers 28 of them and the next one the
    // remaining 17. That is why the facing is exact after the three frames that follow.
    EXPECT_NEAR(platform::quatAngle(player.transform().rotation(), platform::quatIdentity), 28.0f, 0.05f);
    EXPECT_EQ(player.new_playerStatus, PlayerStatus::Moving);
    EXPECT_TRUE(player.isDustOn);
    stepFrames(3);
    const glm::vec3 facing = player.transform().forward();
    expectNear(facing, {std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)}, 1e-4f);
    EXPECT_EQ(player.playerStatus, PlayerStatus::Moving);

    push(0.0f, 0.0f);
    stepFrames(2);
    EXPECT_EQ(player.playerStatus, PlayerStatus::Idle);
    EXPECT_FALSE(player.isDustOn);
    // A centred stick has no direction, so the player must keep its last facing and not turn back
    // to some default.
    expectNear(player.transform().forward(), facing, 1e-5f);
}

TEST_F(PlayerTest, DeadZoneZoomingAndCarryingDecideTheStatus) {
    makeControls();
    Player& player = makePlayer(5, true);
    stepFrames(1);
    struct Case {
        const char* what;
        glm::vec2 stick;
        bool zooming;
        PlayerStatus expected;
    };
    // The dead zone includes its limit: a push of 0.1 still counts as standing, 0.11 as moving. In
    // the third case a full push is ignored because isZooming is set.
    const Case cases[] = {
        {"exactly the dead zone", {0.1f, 0.0f}, false, PlayerStatus::Idle},
        {"just past it", {0.0f, -0.11f}, false, PlayerStatus::Moving},
        {"while the camera shows something", {1.0f, 0.0f}, true, PlayerStatus::Idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.stick.x, c.stick.y);
        player.isZooming = c.zooming;
        stepFrames(2);
        EXPECT_EQ(player.playerStatus, c.expected);
    }
    // A slow walk does not raise dust.
    player.isZooming = false;
    // Half a push is well past the dead zone, so the player does move; dust needs a stronger push,
    // such as the full one in the steering test.
    push(0.5f, 0.0f);
    stepFrames(2);
    EXPECT_FALSE(player.isDustOn);

    push(0.0f, 0.0f);
    // collect() steps a frame of its own before the touch, so the stick has to be centred first.
    collect(player);
    stepFrames(2);
    EXPECT_EQ(player.playerStatus, PlayerStatus::Holding_Idle);
    push(0.0f, 1.0f);
    stepFrames(2);
    EXPECT_EQ(player.playerStatus, PlayerStatus::Holding_Moving);
}

TEST_F(PlayerTest, ClawLowersThePlayerAndSteeringStartsOnLanding) {
    makeControls();
    // The claw template holds nothing but a GrabControl, so the test depends on the control's own
    // movement and on no shipped content.
    writeContent("templates/player/Grab.json", R"({"name": "Grab", "components": [{"type": "GrabControl"}]})");
    std::string error;
    GameObject* claw = world().getTemplate("player/Grab", error);
    ASSERT_NE(claw, nullptr) << error;
    Player& player = makePlayer();
    // The fixture sets this to true; it is turned back before the first frame so that the player
    // starts in the claw.
    player.isSkipGrab = false;
    player.grab = claw;
    player.transform().setPosition({2.0f, 0.0f, 3.0f});
    stepFrames(1);
    EXPECT_FALSE(player.isGameStart);
    // The start height is 20, and one frame at 8 units per second takes off only about 0.13.
    EXPECT_GT(player.transform().position().y, 19.0f);
    ASSERT_EQ(player.transform().childCount(), 1);
    GameObject* copy = &player.transform().child(0)->gameObject();
    expectNear(copy->transform().localPosition(), {0.0f, 3.0f, 0.0f});

    // 8 units per second: 20 units take 2.5 s.
    stepFrames(60);
    // 61 frames have run so far, which gives 20 - 8.13, about 11.87.
    EXPECT_NEAR(player.transform().position().y, 20.0f - 8.0f * 61.0f / 60.0f, 0.2f);
    EXPECT_FALSE(player.isGameStart);
    push(1.0f, 0.0f);
    // This makes 91 frames in all, with the player still nearly eight units up, so a full push
    // must have no effect.
    stepFrames(30);
    EXPECT_EQ(player.new_playerStatus, PlayerStatus::Idle) << "no steering in the air";
    // Counting goes on from the 1 + 60 + 30 frames already stepped. The limit of 300 ends the loop
    // if the player never lands.
    int frames = 91;
    while (!player.isGameStart && frames < 300) {
        stepFrames(1);
        ++frames;
    }
    // 2.5 s are 150 frames, and the first frame above makes it 151.
    EXPECT_NEAR(frames, 151, 2);
    expectNear(player.transform().position(), {2.0f, 0.0f, 3.0f}, 1e-4f);
    EXPECT_EQ(copy->transform().parent(), nullptr);
    // The stick is still pushed from before the landing, so steering begins without new input.
    stepFrames(2);
    EXPECT_EQ(player.new_playerStatus, PlayerStatus::Moving);

    // After a second's wait the claw rises at 15 units per second and removes itself.
    const platform::Handle<GameObject> clawCopy = copy;
    // 60 frames cover the wait and 75 more, 1.25 s, the rise.
    stepFrames(60 + 75);
    EXPECT_FALSE(clawCopy.exists());
}

TEST_F(PlayerTest, MoveOutStopsSteeringAndTheClawLiftsThePlayerAway) {
    makeControls();
    writeContent("templates/player/Grab.json", R"({"name": "Grab", "components": [{"type": "GrabControl"}]})");
    std::string error;
    GameObject* claw = world().getTemplate("player/Grab", error);
    ASSERT_NE(claw, nullptr) << error;
    Player& player = makePlayer();
    // isSkipGrab keeps the fixture's true here, so the player starts on the floor and the claw is
    // used only for leaving.
    player.grab = claw;
    player.transform().setPosition({-3.0f, 0.0f, 5.0f});
    stepFrames(1);
    // MoveOut has to set the time scale back to 1 even when the game is paused, or the timed lift
    // below would not advance.
    setTimeScale(0.0f);
    player.MoveOut();
    EXPECT_FLOAT_EQ(world().time().timeScale(), 1.0f);
    EXPECT_FALSE(player.isGameStart);
    GrabControl* copy = nullptr;
    // The new claw is not yet a child of the player, so it is looked for among the root objects,
    // leaving out the template it was copied from.
    for (GameObject* go : world().rootObjects()) {
        if (go != claw && go->getComponent<GrabControl>() != nullptr) copy = go->getComponent<GrabControl>();
    }
    ASSERT_NE(copy, nullptr);
    expectNear(copy->transform().position(), {-3.0f, 20.0f, 5.0f}, 0.3f);
    EXPECT_NEAR(copy->transform().eulerAngles().y, 180.0f, 1e-3f);

    // Down to height 3 at 15 units per second (about 1.1 s), a second to close, then up to 25 with the player.
    stepFrames(72);
    EXPECT_NEAR(copy->transform().position().y, 3.0f, 1e-3f);
    EXPECT_EQ(copy->transform().parent(), nullptr);
    // 134 frames have now passed, against 68 for the descent plus 60 for the closing, so the claw
    // hangs on the player.
    stepFrames(62);
    EXPECT_EQ(copy->transform().parent(), &player.transform());
    // The 25 units up take 100 frames. The claw keeps its place three units above the player,
    // hence 28.
    stepFrames(120);
    expectNear(player.transform().position(), {-3.0f, 25.0f, 5.0f}, 1e-3f);
    EXPECT_NEAR(copy->transform().position().y, 28.0f, 1e-3f);
    // isGameStart stays false after MoveOut, so a push no longer changes the status.
    push(1.0f, 0.0f);
    stepFrames(5);
    EXPECT_EQ(player.new_playerStatus, PlayerStatus::Idle);
}

TEST_F(PlayerTest, WinHidesCarriedItemsThenDancesFacingTheCamera) {
    makeControls();
    Player& player = makePlayer(5, true);
    GameObject& trolley = world().createObject("Trolley");
    player.Trolley = &trolley;
    collect(player);
    player.ChangeOutlook(PlayerOutlook::Trolley);
    EXPECT_TRUE(trolley.activeSelf());

    player.Win();
    CollectedResources& stack = *player.collectedResources;
    ASSERT_EQ(stack.count(), 1);
    // The carried item is only switched off; it stays in the stack, which still counts one.
    EXPECT_FALSE(stack.collectedResources[0]->activeSelf());
    push(1.0f, 0.0f);
    // Half a second after the win the trolley is still shown, and the pushed stick must not turn
    // the player.
    stepFrames(30);
    EXPECT_EQ(player.playerOutlook, PlayerOutlook::Trolley);
    EXPECT_NEAR(platform::quatAngle(player.transform().rotation(), platform::quatIdentity), 0.0f, 1e-3f);
    // This is frame 61, just past one second: the outlook returns to Normal and the player turns
    // to 180 degrees, toward the camera at z = -15.
    stepFrames(31);
    EXPECT_EQ(player.playerOutlook, PlayerOutlook::Normal);
    EXPECT_FALSE(trolley.activeSelf());
    EXPECT_NEAR(player.transform().eulerAngles().y, 180.0f, 1e-3f);
}

TEST_F(PlayerTest, OutlookMovesTheBodyAndRestacksForLiftforkAndTrolley) {
    Player& player = makePlayer(5, true);
    GameObject& body = world().createObject("Body");
    body.transform().setParent(&player.transform());
    GameObject& dust = world().createObject("Dust");
    dust.transform().setParent(&player.transform());
    GameObject& scooter = world().createObject("Scooter");
    GameObject& car = world().createObject("Car");
    player.playerBody = &body;
    player.dustObj = &dust;
    player.Scooter = &scooter;
    player.Car = &car;
    stepFrames(1);
    // Two items are needed because the cases compare the position of the second one.
    for (int i = 0; i < 2; ++i) collect(player);
    CollectedResources& stack = *player.collectedResources;

    struct Case {
        PlayerOutlook outlook;
        glm::vec3 bodyOffset;
        glm::vec3 secondSlot;
    };
    // The cases run in this order on the same player and build on each other. Scooter and Normal
    // expect the trolley's slot because the items keep the heights they got there, so moving a
    // case changes what the later ones must expect.
    const Case cases[] = {
        {PlayerOutlook::Car, {0.0f, 0.348f, -0.98f}, frontSlot(2, true, PlayerOutlook::Car)},
        {PlayerOutlook::Trolley, {0.0f, 0.0f, -0.68f}, frontSlot(2, true, PlayerOutlook::Trolley)},
        // On foot and on the scooter the items keep their heights.
        {PlayerOutlook::Scooter, {0.0f, 0.31f, 0.0f}, frontSlot(2, true, PlayerOutlook::Trolley)},
        {PlayerOutlook::Normal, {0.0f, 0.0f, 0.0f}, frontSlot(2, true, PlayerOutlook::Trolley)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outlook));
        player.ChangeOutlook(c.outlook);
        // Gives the items time to reach their new slots before they are compared.
        stepFrames(20);
        expectNear(body.transform().localPosition(), c.bodyOffset);
        expectNear(stack.collectedResources[1]->transform().localPosition(), c.secondSlot);
        EXPECT_EQ(scooter.activeSelf(), c.outlook == PlayerOutlook::Scooter);
        EXPECT_EQ(car.activeSelf(), c.outlook == PlayerOutlook::Car);
    }
    // Read once after the loop, so it holds for the last case, the player back on foot.
    expectNear(dust.transform().localPosition(), {0.0f, 0.19f, -1.82f});
}

} // namespace
