/*
 * Drives a door's leaf through the Animation component in a stepped world and checks the pose that
 * playing, queueing, stopping and disabling leave behind. Each test starts with makeDoor, which
 * stores the leaf transform that the later checks read. Time is counted in frames, 60 to a second,
 * so 30 of them play one 0.5 s door clip in full.
 */
#include "platform/Animation.h"
#include "platform/World.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace bw::platform;
using bw::test::SceneFixture;

namespace {

const char* doorJson = R"({
    "defaultClip": "Wobble",
    "clips": {
        "OpenDoorAni": {"length": 0.5, "tracks": [{"path": "Leaf", "property": "rotation", "keys": [[0, [0,0,0]], [0.5, [0,90,0]]]}]},
        "CloseDoorAni": {"length": 0.5, "tracks": [{"path": "Leaf", "property": "rotation", "keys": [[0, [0,90,0]], [0.5, [0,0,0]]]}]},
        "Wobble": {"wrap": "loop", "length": 1, "tracks": [{"path": "Leaf", "property": "position", "keys": [[0, [0,0,0]], [0.5, [0,0,1]], [1, [0,0,0]]]}]}
    }
})";

class AnimationTest : public SceneFixture {
protected:
    Transform* leaf = nullptr;

    Animation& makeDoor(bool playAutomatically) {
        writeContent("animators/door.json", doorJson);
        GameObject& door = world().createObject("Door");
        // Kept inactive until the leaf exists and the fields are set, so that the component first
        // becomes active with its clips and autoplay choice in place.
        door.setActive(false);
        leaf = &world().createObject("Leaf", &door.transform()).transform();
        leaf->setLocalPosition({1.0f, 0.0f, 0.0f});
        Animation& a = door.addComponent<Animation>();
        a.clips = "door";
        a.playAutomatically = playAutomatically;
        door.setActive(true);
        return a;
    }
    float leafYaw() const {
        // Yaw is read from where the forward axis ends up: a 90 degree turn about y carries +z to
        // +x, and atan2(1, 0) gives 90.
        const glm::vec3 f = leaf->localRotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

} // namespace

TEST_F(AnimationTest, PlayedClipRunsToItsLastFrameAndLeavesItThere) {
    Animation& door = makeDoor(false);
    EXPECT_FALSE(door.IsPlaying());
    ASSERT_TRUE(door.Play("OpenDoorAni"));
    stepFrames(15); // 0.25 s
    EXPECT_TRUE(door.IsPlaying("OpenDoorAni"));
    EXPECT_NEAR(leafYaw(), 45.0f, 0.01f);
    stepFrames(15);
    EXPECT_FALSE(door.IsPlaying());
    EXPECT_NEAR(leafYaw(), 90.0f, 1e-3f);
    stepFrames(30);
    EXPECT_NEAR(leafYaw(), 90.0f, 1e-3f);           // the door stays open
    EXPECT_FLOAT_EQ(leaf->localPosition().x, 1.0f); // the clip drives rotation only
}

TEST_F(AnimationTest, QueuedClipFollowsAndStopKeepsThePose) {
    Animation& door = makeDoor(false);
    door.PlayQueued("OpenDoorAni");
    door.PlayQueued("CloseDoorAni");
    // The opening uses up its 0.5 s in these 30 frames, so the closing has just begun, and its
    // first key also has the leaf at 90.
    stepFrames(30);
    EXPECT_TRUE(door.IsPlaying("CloseDoorAni"));
    EXPECT_NEAR(leafYaw(), 90.0f, 1e-3f);
    stepFrames(15);
    EXPECT_NEAR(leafYaw(), 45.0f, 0.01f);
    door.Stop();
    stepFrames(15);
    EXPECT_FALSE(door.IsPlaying());
    EXPECT_NEAR(leafYaw(), 45.0f, 0.01f);
}

TEST_F(AnimationTest, PlaysItsDefaultClipWhenEnabledAndFreezesWithTime) {
    Animation& door = makeDoor(true);
    EXPECT_TRUE(door.IsPlaying("Wobble"));
    stepFrames(15);
    const float z = leaf->localPosition().z;
    EXPECT_NEAR(z, 0.5f, 1e-4f); // 0.25 s into a 0.5 s rise to 1
    setTimeScale(0.0f);
    stepFrames(20);
    EXPECT_FLOAT_EQ(leaf->localPosition().z, z);
    setTimeScale(1.0f);

    // Disabled, it stops moving the leaf; enabled again it starts its default clip over.
    door.setEnabled(false);
    stepFrames(10);
    EXPECT_FLOAT_EQ(leaf->localPosition().z, z);
    door.setEnabled(true);
    stepFrames(1);
    // One frame after the restart the clip is 1/60 s in. It rises 1 unit in 0.5 s, so z is 2/60,
    // about 0.033.
    EXPECT_NEAR(leaf->localPosition().z, 1.0f / 60.0f * 2.0f, 1e-4f);
    EXPECT_FALSE(door.Play("NoSuchClip"));
    EXPECT_TRUE(door.IsPlaying("Wobble"));
}
