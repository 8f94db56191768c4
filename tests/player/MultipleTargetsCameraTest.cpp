/*
 * Drives the follow camera in a world stepped frame by frame and checks its position, targets,
 * smoothing and orthographic size after known frame counts. The follow tests make a player and a
 * camera, then step one frame so that the camera has taken its target and offset before anything
 * is measured. Shows and delays are timed by counting frames, 60 to the second, until the player's
 * isZooming flag changes. The last test disables the follow component and watches FakeZoom change
 * the size on the same Camera.
 */
#include "PlayerFixture.h"

#include "platform/Camera.h"
#include "player/FakeZoom.h"
#include "player/MultipleTargetsCamera.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

class MultipleTargetsCameraTest : public PlayerFixture {
protected:
    MultipleTargetsCamera& makeCamera(glm::vec3 position = {0.0f, 20.0f, -15.0f}) {
        GameObject& go = world().createObject("Main Camera");
        go.setTag("MainCamera");
        go.transform().setPosition(position);
        go.transform().setRotation(platform::quatFromEuler({50.0f, 0.0f, 0.0f}));
        go.addComponent<platform::Camera>().orthographicSize = 15.0f;
        return go.addComponent<MultipleTargetsCamera>();
    }
    // Frames until the player is released, counting from the call.
    int framesHeld(Player& player, int limit = 600) {
        // Steps before it looks, so the frame in which the player is released is counted too. A
        // player that is never released gives back the limit instead of looping forever, and the
        // caller's range check then fails.
        int frames = 0;
        while (frames < limit) {
            stepFrames(1);
            ++frames;
            if (!player.isZooming) break;
        }
        return frames;
    }
};

TEST_F(MultipleTargetsCameraTest, FollowsThePlayerAtAFixedHeight) {
    Player& player = makePlayer();
    MultipleTargetsCamera& camera = makeCamera();
    stepFrames(1);
    ASSERT_EQ(camera.targets.size(), 1u);
    expectNear(camera.offset, {0.0f, 20.0f, -15.0f});

    // The player walks off and climbs a ramp; only x and z follow.
    for (int frame = 0; frame < 240; ++frame) {
        // The last pass puts the player at (11.95, 4.78, 7.17), so a camera that also followed y
        // would miss 20 by far more than the tolerance.
        player.transform().setPosition({frame * 0.05f, frame * 0.02f, frame * 0.03f});
        stepFrames(1);
        ASSERT_NEAR(camera.transform().position().y, 20.0f, 1e-5f) << "frame " << frame;
    }
    // The smoothed camera trails a moving target, so it gets five seconds to settle. Its z then
    // ends at 7.17 - 15 = -7.83.
    stepFrames(300);
    const glm::vec3 p = player.transform().position();
    expectNear(camera.transform().position(), {p.x, 20.0f, p.z - 15.0f}, 1e-3f);
}

TEST_F(MultipleTargetsCameraTest, NoTargetsNoMoveAndAMapCameraKeepsItsX) {
    Player& player = makePlayer();
    MultipleTargetsCamera& camera = makeCamera({3.0f, 20.0f, -15.0f});
    stepFrames(1);
    camera.StopTracking();
    player.transform().setPosition({10.0f, 0.0f, 10.0f});
    stepFrames(120);
    expectNear(camera.transform().position(), {3.0f, 20.0f, -15.0f});

    camera.mapCam = true;
    // StopTracking left the camera without a target, so the player is put back by hand. With
    // mapCam set only z follows: 10 - 15 = -5, while x stays at 3 although the player stands at
    // 10.
    camera.targets = {&player.gameObject()};
    stepFrames(600);
    expectNear(camera.transform().position(), {3.0f, 20.0f, -5.0f}, 1e-3f);
}

TEST_F(MultipleTargetsCameraTest, AShowHoldsThePlayerAboutThreeSecondsThenFollowsSnappier) {
    Player& player = makePlayer();
    MultipleTargetsCamera& camera = makeCamera();
    GameObject& zone = world().createObject("BuyZone");
    zone.transform().setPosition({12.0f, 0.0f, 8.0f});
    stepFrames(1);
    EXPECT_FLOAT_EQ(camera.smoothTime, 0.5f);

    camera.TempZoomTo(&zone, 0.0f);
    stepFrames(1);
    EXPECT_TRUE(player.isZooming);
    stepFrames(89);
    // Half-way through the hold the camera looks at the zone.
    ASSERT_EQ(camera.targets.size(), 1u);
    EXPECT_EQ(camera.targets[0].get(), &zone);
    EXPECT_NEAR(camera.transform().position().x, 12.0f, 1.0f);
    EXPECT_FLOAT_EQ(camera.cam->orthographicSize, 13.0f);
    // 90 frames have passed since the show began and framesHeld counts from its own call, so both
    // are added. 180 frames are three seconds.
    const int held = 90 + framesHeld(player);
    EXPECT_NEAR(held, 180, 3);
    EXPECT_FLOAT_EQ(camera.smoothTime, 0.1f);
    EXPECT_FLOAT_EQ(camera.cam->orthographicSize, 15.0f);
    EXPECT_EQ(camera.targets[0].get(), &player.gameObject());
}

TEST_F(MultipleTargetsCameraTest, ADoubleShowHoldsAboutFiveSecondsAndADelayWaitsFirst) {
    Player& player = makePlayer();
    MultipleTargetsCamera& camera = makeCamera();
    GameObject& first = world().createObject("Machine");
    GameObject& second = world().createObject("NextZone");
    stepFrames(1);

    camera.TempZoomToDouble(&first, &second, 0.0f);
    // 150 frames is half of the expected 300 and falls in the second object's part of the show.
    stepFrames(60 + 60 + 30);
    EXPECT_EQ(camera.targets[0].get(), &second);
    EXPECT_NEAR(150 + framesHeld(player), 300, 3);

    camera.ZoomTo(&first, 1.5f);
    // The delay of 1.5 s is 90 frames: after 80 the player is still free, after 95 it is held.
    stepFrames(80);
    EXPECT_FALSE(player.isZooming);
    stepFrames(15);
    EXPECT_TRUE(player.isZooming);
}

TEST_F(MultipleTargetsCameraTest, WinViewPullsBackToTheTiltAndThenFollowsThePlayer) {
    Player& player = makePlayer();
    MultipleTargetsCamera& camera = makeCamera();
    GameObject& block = world().createObject("Block");
    stepFrames(1);
    camera.StartWinCamera(0.0f);
    EXPECT_TRUE(camera.isWin);
    EXPECT_TRUE(camera.targets.empty());
    stepFrames(45);
    EXPECT_TRUE(camera.targets.empty());
    stepFrames(50);
    ASSERT_EQ(camera.targets.size(), 1u);
    expectNear(camera.transform().eulerAngles(), {43.25f, 4.4f, 1.4f}, 1e-2f);
    EXPECT_FLOAT_EQ(camera.cam->orthographicSize, 16.0f);
    // The block is added by hand so that RemoveBlock has an entry to take out; the player's entry
    // has to survive.
    camera.targets.emplace_back(&block);
    camera.RemoveBlock(&block);
    EXPECT_EQ(camera.targets.size(), 1u);
    EXPECT_EQ(camera.targets[0].get(), &player.gameObject());
}

TEST_F(MultipleTargetsCameraTest, FakeZoomWidensTheMainCameraOverTenSecondsAfterAPause) {
    MultipleTargetsCamera& follow = makeCamera();
    // With the follow component off, the size is changed by FakeZoom alone.
    follow.setEnabled(false);
    const platform::Camera& camera = *follow.getComponent<platform::Camera>();
    spawn<FakeZoom>("Opening");
    // The pause ends around frame 150, so the checks at 149 and 151 stand on either side of the
    // jump from 15 to 8.
    stepFrames(149);
    EXPECT_FLOAT_EQ(camera.orthographicSize, 15.0f);
    stepFrames(2);
    EXPECT_NEAR(camera.orthographicSize, 8.0f, 0.05f);
    stepFrames(300); // 5 s: half-way
    // Half-way between 8 and 20.6 is (8 + 20.6) / 2 = 14.3.
    EXPECT_NEAR(camera.orthographicSize, 14.3f, 0.1f);
    // This runs about 20 frames past the ten seconds, so the size must also stop at 20.6 and not
    // grow on.
    stepFrames(320);
    EXPECT_FLOAT_EQ(camera.orthographicSize, 20.6f);
}

} // namespace
