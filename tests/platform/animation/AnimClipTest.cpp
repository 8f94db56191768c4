#include "platform/detail/AnimClipSet.h"
#include "platform/detail/AnimPose.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace bw::platform::detail;
using nlohmann::json;

namespace {

AnimClipSet clipSet(const char* text) {
    std::string error;
    auto set = AnimClipSet::fromJson(json::parse(text), "test.json", {}, error);
    EXPECT_TRUE(set.has_value()) << error;
    return set.value_or(AnimClipSet{});
}

std::vector<std::string> eventNames(const AnimClip& clip, double from, double to, bool includeFrom) {
    std::vector<const AnimEvent*> fired;
    clip.collectEvents(from, to, includeFrom, fired);
    std::vector<std::string> names;
    for (const AnimEvent* e : fired) names.push_back(e->function);
    return names;
}

} // namespace

TEST(AnimClip, SamplesAtKeysAndBetweenThem) {
    const AnimClipSet set = clipSet(R"({"clips": {"bob": {"tracks": [
        {"path": "Body", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 2, 0]], [3, [4, 2, -2]]]},
        {"path": "Body", "property": "scale", "interpolation": "smooth", "keys": [[0, [1, 1, 1]], [2, [3, 1, 1]]]}
    ]}}})");
    const AnimClip& clip = *set.find("bob");
    EXPECT_FLOAT_EQ(clip.length, 3.0f); // from the last key
    const AnimTrack& linear = clip.tracks[0];
    const AnimTrack& smooth = clip.tracks[1];

    struct Case {
        float time;
        glm::vec3 linear;
        float smoothX;
    };
    // Linear: straight segments. Smooth with two keys has flat ends: x = 1 + 2 * (3u^2 - 2u^3), u = t / 2.
    const Case cases[] = {
        {-1.0f, {0.0f, 0.0f, 0.0f}, 1.0f},   // before the first key: holds
        {0.0f, {0.0f, 0.0f, 0.0f}, 1.0f},    // on a key
        {0.5f, {0.0f, 1.0f, 0.0f}, 1.3125f}, // u = 0.25: 3/16 - 2/64 = 0.15625
        {1.0f, {0.0f, 2.0f, 0.0f}, 2.0f},    // on a key; smooth midpoint
        {2.0f, {2.0f, 2.0f, -1.0f}, 3.0f},   // halfway along the second segment; smooth on its last key
        {3.0f, {4.0f, 2.0f, -2.0f}, 3.0f},   // last key
        {9.0f, {4.0f, 2.0f, -2.0f}, 3.0f},   // after the last key: holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "t=" << c.time);
        const glm::vec3 v = linear.evaluate(c.time);
        EXPECT_FLOAT_EQ(v.x, c.linear.x);
        EXPECT_FLOAT_EQ(v.y, c.linear.y);
        EXPECT_FLOAT_EQ(v.z, c.linear.z);
        EXPECT_FLOAT_EQ(smooth.evaluate(c.time).x, c.smoothX);
    }
}

TEST(AnimClip, SmoothLoopRunsThroughTheSeamWithoutAKink) {
    // A sine-like bob: 0, 1, 0, -1, 0 over 4 s. Through the seam the slope must match both sides.
    const AnimClipSet set = clipSet(R"({"clips": {"bob": {"wrap": "loop", "interpolation": "smooth", "tracks": [
        {"path": "", "property": "position", "keys": [[0, [0,0,0]], [1, [0,1,0]], [2, [0,0,0]], [3, [0,-1,0]], [4, [0,0,0]]]}
    ]}}})");
    const AnimTrack& track = set.find("bob")->tracks[0];
    // Catmull-Rom slope at the seam: (value at 1 - value at 3) / 2 s = 1 per second, at both ends.
    EXPECT_FLOAT_EQ(track.keys.front().tangent.y, 1.0f);
    EXPECT_FLOAT_EQ(track.keys.back().tangent.y, 1.0f);
    const float h = 1e-3f;
    const float slopeBefore = (track.evaluate(4.0f).y - track.evaluate(4.0f - h).y) / h;
    const float slopeAfter = (track.evaluate(h).y - track.evaluate(0.0f).y) / h;
    EXPECT_NEAR(slopeBefore, slopeAfter, 1e-2f);
}

TEST(AnimClip, LocalTimeWrapsLoopsAndHoldsOnceClips) {
    const AnimClipSet set = clipSet(R"({"clips": {
        "loop": {"wrap": "loop", "length": 2, "tracks": [{"path": "A", "property": "position", "keys": [[0, [0,0,0]]]}]},
        "once": {"length": 2, "tracks": [{"path": "A", "property": "position", "keys": [[0, [0,0,0]]]}]}
    }})");
    EXPECT_FLOAT_EQ(set.find("loop")->localTime(5.5), 1.5f);
    EXPECT_FLOAT_EQ(set.find("loop")->localTime(4.0), 0.0f);
    EXPECT_FLOAT_EQ(set.find("once")->localTime(5.5), 2.0f);
    // Hours into a loop the clip time still has frame precision.
    EXPECT_NEAR(set.find("loop")->localTime(36000.0 + 1.0 / 60.0), 1.0f / 60.0f, 1e-6f);
}

TEST(AnimClip, RotationKeysAreEulerDegreesInterpolatedPerComponent) {
    // 0 to 360 about y is a full turn: halfway is 180, which a shortest-path blend of equal rotations never gives.
    const AnimClipSet set = clipSet(R"({"clips": {"spin": {"length": 1, "tracks": [
        {"path": "Body", "property": "rotation", "keys": [[0, [0, 0, 0]], [1, [0, 360, 0]]]}
    ]}}})");
    AnimPose pose;
    pose.reset(set.channels());
    set.find("spin")->sample(0.5f, 1.0f, pose);
    pose.finish(false);
    const glm::vec3 forward = pose.rotation(0) * glm::vec3(0.0f, 0.0f, 1.0f);
    EXPECT_NEAR(forward.z, -1.0f, 1e-5f);
    EXPECT_NEAR(forward.x, 0.0f, 1e-5f);
}

TEST(AnimClip, EventsFireOncePerPassAtTheirTime) {
    const AnimClipSet set = clipSet(R"({"clips": {"walk": {"wrap": "loop", "length": 1,
        "tracks": [{"path": "A", "property": "position", "keys": [[0, [0,0,0]], [1, [0,0,0]]]}],
        "events": [{"time": 0.25, "function": "AddLeftStep"}, {"time": 0.75, "function": "AddRightStep"},
                   {"time": 0, "function": "Start"}]}}})");
    const AnimClip& walk = *set.find("walk");
    using Names = std::vector<std::string>;
    EXPECT_EQ(eventNames(walk, 0.0, 0.0, true), Names{"Start"});         // the first step after starting
    EXPECT_EQ(eventNames(walk, 0.0, 0.2, false), Names{});               // "Start" is not fired twice
    EXPECT_EQ(eventNames(walk, 0.2, 0.25, false), Names{"AddLeftStep"}); // an event exactly at the end of a step
    EXPECT_EQ(eventNames(walk, 0.25, 0.3, false), Names{});              // ... is not fired again by the next
    EXPECT_EQ(eventNames(walk, 0.7, 1.3, false), (Names{"AddRightStep", "Start", "AddLeftStep"}));
    EXPECT_EQ(eventNames(walk, 10.5, 10.8, false), Names{"AddRightStep"});
}

TEST(AnimPose, BlendsWeightsAndFillsTheRestPose) {
    std::vector<AnimChannel> channels = {
        {"A", AnimProperty::Position}, {"A", AnimProperty::Rotation}, {"B", AnimProperty::Scale}};
    AnimPose pose;
    pose.reset(channels);
    pose.add(0, glm::vec3(2.0f, 0.0f, 0.0f), 0.25f);
    pose.add(1, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), 0.5f);
    pose.finish(true);
    // A quarter of an offset of 2, the rest at no offset.
    EXPECT_FLOAT_EQ(pose.vector(0).x, 0.5f);
    // Half way between identity and 90 degrees is 45 degrees.
    EXPECT_NEAR(glm::degrees(glm::angle(pose.rotation(1))), 45.0f, 1e-3f);
    // Nothing drove B's scale: back to a factor of 1.
    EXPECT_TRUE(pose.touched(2));
    EXPECT_FLOAT_EQ(pose.vector(2).x, 1.0f);

    pose.reset(channels);
    pose.add(0, glm::vec3(2.0f, 0.0f, 0.0f), 1.0f);
    pose.finish(false);
    EXPECT_FLOAT_EQ(pose.vector(0).x, 2.0f);
    EXPECT_FALSE(pose.touched(2)); // without the rest fill, undriven channels stay out of it
}
