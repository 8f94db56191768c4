#include "platform/detail/ClipPlayerState.h"
#include "platform/detail/AnimPose.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

using namespace bw::platform::detail;
using nlohmann::json;

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;

// A door: open and close once each (0.5 s), a looping rattle, a shut pose and an event on opening.
std::shared_ptr<const AnimClipSet> doorClips() {
    std::string error;
    auto set = AnimClipSet::fromJson(json::parse(R"({
        "defaultClip": "OpenDoorAni",
        "clips": {
            "OpenDoorAni": {"tracks": [{"path": "Leaf", "property": "rotation", "keys": [[0, [0,0,0]], [0.5, [0,90,0]]]}],
                            "events": [{"time": 0, "function": "Creak"}]},
            "CloseDoorAni": {"tracks": [{"path": "Leaf", "property": "rotation", "keys": [[0, [0,90,0]], [0.5, [0,0,0]]]}]},
            "Rattle": {"wrap": "loop", "tracks": [{"path": "Leaf", "property": "position", "keys": [[0, [0,0,0]], [0.25, [0.1,0,0]], [0.5, [0,0,0]]]}]},
            "ShutPose": {"tracks": [{"path": "Leaf", "property": "rotation", "keys": [[0, [0,0,0]]]}]}
        }})"),
                                     "door.json", {}, error);
    EXPECT_TRUE(set.has_value()) << error;
    return std::make_shared<const AnimClipSet>(set.value_or(AnimClipSet{}));
}

float leafYaw(const ClipPlayerState& player, std::size_t sample) {
    AnimPose pose;
    player.evaluate(sample, pose);
    const glm::vec3 f = pose.rotation(0) * glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::degrees(std::atan2(f.x, f.z));
}

} // namespace

TEST(ClipPlayerState, OnceClipEndsOnItsLastFrame) {
    ClipPlayerState player(doorClips());
    ASSERT_TRUE(player.play("OpenDoorAni"));
    EXPECT_TRUE(player.isPlaying("OpenDoorAni"));
    for (int i = 0; i < 29; ++i) player.update(frameSeconds);
    EXPECT_TRUE(player.isPlaying()); // 29 frames are not yet 0.5 s
    player.update(frameSeconds);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_EQ(player.samples().size(), 1u);
    EXPECT_NEAR(leafYaw(player, 0), 90.0f, 1e-3f); // the door is left open
    player.update(frameSeconds);
    EXPECT_TRUE(player.samples().empty()); // and nothing drives it any more
}

TEST(ClipPlayerState, QueuedClipStartsWhenTheCurrentOneEnds) {
    ClipPlayerState player(doorClips());
    ASSERT_TRUE(player.playQueued("OpenDoorAni")); // nothing plays: starts at once
    EXPECT_TRUE(player.isPlaying("OpenDoorAni"));
    ASSERT_TRUE(player.playQueued("CloseDoorAni"));
    EXPECT_EQ(player.queued(), 1u);
    player.update(0.25f);
    EXPECT_TRUE(player.isPlaying("OpenDoorAni"));
    player.update(0.25f);
    // In the update that ends the opening: its last frame, then the closing's first, in that order.
    EXPECT_TRUE(player.isPlaying("CloseDoorAni"));
    ASSERT_EQ(player.samples().size(), 2u);
    EXPECT_EQ(player.samples()[0].clip->name, "OpenDoorAni");
    EXPECT_EQ(player.samples()[1].clip->name, "CloseDoorAni");
    EXPECT_NEAR(leafYaw(player, 1), 90.0f, 1e-3f);
    player.update(0.5f);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_NEAR(leafYaw(player, 0), 0.0f, 1e-3f);
}

TEST(ClipPlayerState, LoopPlaysOnUntilSomethingIsQueuedThenFinishesItsPass) {
    ClipPlayerState player(doorClips());
    player.play("Rattle");
    player.update(3.1f);
    EXPECT_TRUE(player.isPlaying("Rattle"));
    EXPECT_NEAR(player.time(), 0.1, 1e-5); // wrapped into its 0.5 s pass
    player.playQueued("ShutPose");
    player.update(0.45f); // passes the end of the pass at 0.5
    EXPECT_TRUE(player.isPlaying("ShutPose"));
    player.update(frameSeconds); // a pose ends in the update after it started
    EXPECT_FALSE(player.isPlaying());
}

TEST(ClipPlayerState, PlayRestartsDropsTheQueueAndStopLeavesThePose) {
    ClipPlayerState player(doorClips());
    player.play("OpenDoorAni");
    player.playQueued("CloseDoorAni");
    player.update(0.4f);
    player.play("OpenDoorAni");
    EXPECT_EQ(player.queued(), 0u);
    EXPECT_DOUBLE_EQ(player.time(), 0.0);
    player.update(0.25f);
    EXPECT_NEAR(leafYaw(player, 0), 45.0f, 1e-3f);
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    player.update(frameSeconds);
    EXPECT_TRUE(player.samples().empty());

    EXPECT_FALSE(player.play("OpenDoorAnim")); // unknown names change nothing
    EXPECT_FALSE(player.playQueued("Open"));
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.play()); // the default clip
    EXPECT_TRUE(player.isPlaying("OpenDoorAni"));
}

TEST(ClipPlayerState, EventAtTheStartFiresInTheFirstUpdateOnly) {
    ClipPlayerState player(doorClips());
    player.play("OpenDoorAni");
    player.update(frameSeconds);
    ASSERT_EQ(player.firedEvents().size(), 1u);
    EXPECT_EQ(player.firedEvents()[0]->function, "Creak");
    player.update(frameSeconds);
    EXPECT_TRUE(player.firedEvents().empty());
}
