/*
 * Exercises AnimatorGraph directly, with no world or scene objects: controllers come from JSON
 * text, and time moves by the seconds passed to update. The usual path is to set parameters, call
 * update so that transitions are taken and clips advance, then read the state name, the fired
 * events or a pose filled by evaluate. Parameters have to be set before the update that is meant
 * to see them. Tests on the character share a fixture, while the others build small controllers
 * that isolate a single rule.
 */
#include "platform/detail/AnimatorGraph.h"
#include "platform/detail/AnimPose.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

using namespace bw::platform::detail;
using nlohmann::json;

namespace {

constexpr float frameSeconds = 1.0f / 60.0f;

// Parses a controller and hands it over as shared and const, the form AnimatorGraph takes. A
// failed EXPECT does not end the test, so the error text is reported first and null is returned
// instead of reading an empty optional.
std::shared_ptr<const AnimController> controller(const char* text) {
    std::string error;
    auto c = AnimController::fromJson(json::parse(text), "test.json", {}, error);
    EXPECT_TRUE(c.has_value()) << error;
    if (!c) return nullptr;
    return std::make_shared<const AnimController>(std::move(*c));
}

// A character as the game drives it: triggers into states, one of them with the carrying state's own name.
const char* characterJson = R"({
    "parameters": {"Idle": "trigger", "Walking": "trigger", "Holding": "trigger", "Win": "trigger",
                   "WalkingSpeed": "float", "Level": {"type": "int", "default": 2}},
    "defaultState": "Idle",
    "states": [
        {"name": "Idle", "clip": "Stand",
         "transitions": [{"to": "Walking", "trigger": "Walking"},
                         {"to": "Holidng", "trigger": "Holding"}]},
        {"name": "Walking", "clip": "Walk", "speedParameter": "WalkingSpeed",
         "transitions": [{"to": "Idle", "trigger": "Idle"},
                         {"to": "Holidng", "trigger": "Holding"},
                         {"to": "Idle", "conditions": [{"parameter": "WalkingSpeed", "less": 0.1}]}]},
        {"name": "Holidng", "blend": {"parameter": "WalkingSpeed",
            "motions": [{"clip": "HoldStand", "threshold": 0}, {"clip": "HoldWalk", "threshold": 1}]},
         "transitions": [{"to": "Idle", "trigger": "Idle"}]},
        {"name": "Win", "clip": "Dance"}
    ],
    "anyState": [{"to": "Win", "trigger": "Win", "canTransitionToSelf": false}],
    "clips": {
        "Stand": {"wrap": "loop", "length": 2, "tracks": [{"path": "Body", "property": "position", "keys": [[0, [0,0,0]]]}]},
        "Walk": {"wrap": "loop", "length": 1,
                 "tracks": [{"path": "Body/LegL", "property": "rotation", "keys": [[0, [30,0,0]], [0.5, [-30,0,0]], [1, [30,0,0]]]}],
                 "events": [{"time": 0.25, "function": "AddLeftStep"}, {"time": 0.75, "function": "AddRightStep"}]},
        "HoldStand": {"wrap": "loop", "length": 1, "tracks": [{"path": "Body/ArmL", "property": "rotation", "keys": [[0, [-90,0,0]]]}]},
        "HoldWalk": {"wrap": "loop", "length": 3, "tracks": [{"path": "Body/ArmL", "property": "rotation", "keys": [[0, [-90,0,0]]]},
                                          {"path": "Body/LegL", "property": "rotation", "keys": [[0, [20,0,0]]]}]},
        "Dance": {"wrap": "loop", "length": 1, "tracks": [{"path": "Body", "property": "position", "keys": [[0, [0,0,0]], [0.5, [0,1,0]], [1, [0,0,0]]]}]}
    }
})";

class AnimatorGraphTest : public testing::Test {
protected:
    // Must stay declared above graph: members are initialised in declaration order, and graph is
    // built from this pointer.
    std::shared_ptr<const AnimController> c = controller(characterJson);
    AnimatorGraph graph{c};

    void frames(int n) {
        for (int i = 0; i < n; ++i) graph.update(frameSeconds);
    }
    // Searches the clip set's channels in order. The position found doubles as the index into an
    // AnimPose, which is how the blend test uses it. The result is -1 when no channel matches, so
    // check it before casting to unsigned.
    int channel(const char* path, AnimProperty property) const {
        const auto& channels = c->clips().channels();
        for (std::size_t i = 0; i < channels.size(); ++i)
            if (channels[i].path == path && channels[i].property == property) return static_cast<int>(i);
        return -1;
    }
};

} // namespace

TEST_F(AnimatorGraphTest, TriggersMoveBetweenStatesWhoseNamesReadAsAuthored) {
    EXPECT_EQ(graph.currentStateName(), "Idle");
    ASSERT_TRUE(graph.setTrigger("Walking"));
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Walking");
    // The carrying state keeps the name it was authored with; the trigger that leads there is spelled apart.
    graph.setTrigger("Holding");
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Holidng");
    EXPECT_NE(graph.currentStateName(), "Holding");
    graph.setTrigger("Idle");
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Idle");
}

TEST_F(AnimatorGraphTest, TriggerIsConsumedOnceAndWaitsUntilAStateUsesIt) {
    graph.setTrigger("Walking");
    graph.setTrigger("Walking"); // setting twice is still one trigger
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Walking");
    EXPECT_FALSE(graph.isTriggerSet("Walking"));

    // "Walking" has no way out of Walking: the trigger stays set...
    graph.setTrigger("Walking");
    // Holds the speed above 0.1, because Walking also leaves for Idle when WalkingSpeed is less
    // than that, which would spoil the wait.
    graph.setFloat("WalkingSpeed", 1.0f);
    frames(30);
    EXPECT_EQ(graph.currentStateName(), "Walking");
    EXPECT_TRUE(graph.isTriggerSet("Walking"));
    // ...and fires from the next state that has one, however much later.
    graph.setTrigger("Idle");
    // Both triggers are set here, but an update takes one transition: this one uses Idle to leave
    // Walking, and the next uses the waiting Walking trigger to go back.
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Idle");
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Walking");
    EXPECT_FALSE(graph.isTriggerSet("Walking"));
}

TEST_F(AnimatorGraphTest, ResetTriggerCancelsAPendingTrigger) {
    graph.setTrigger("Walking");
    ASSERT_TRUE(graph.resetTrigger("Walking"));
    frames(5);
    EXPECT_EQ(graph.currentStateName(), "Idle");
    EXPECT_FALSE(graph.isTriggerSet("Walking"));
}

TEST_F(AnimatorGraphTest, AnyStateTransitionLeavesEveryStateButNotItself) {
    graph.setTrigger("Holding");
    graph.update(frameSeconds);
    ASSERT_EQ(graph.currentStateName(), "Holidng");
    // Holidng lists no transition of its own to Win, so only the anyState entry can carry the
    // graph there.
    graph.setTrigger("Win");
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Win");
    EXPECT_FALSE(graph.isTriggerSet("Win"));
    // Not allowed to restart itself: the trigger waits instead of restarting the dance.
    frames(20);
    // A restart would put the time back near 0. After 20 frames of a 1 s clip it stands at about
    // 0.33, and the next frame must go on from there.
    const double danceTime = graph.normalizedTime();
    graph.setTrigger("Win");
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Win");
    EXPECT_GT(graph.normalizedTime(), danceTime);
    EXPECT_TRUE(graph.isTriggerSet("Win"));
}

TEST_F(AnimatorGraphTest, FloatAndIntConditionsCompareStrictly) {
    graph.setTrigger("Walking");
    // Set before the graph enters Walking, so that the speed is already at the limit when the
    // condition is first tested.
    graph.setFloat("WalkingSpeed", 0.1f);
    graph.update(frameSeconds);
    ASSERT_EQ(graph.currentStateName(), "Walking");
    // less than 0.1 means strictly less: exactly 0.1 stays.
    frames(3);
    EXPECT_EQ(graph.currentStateName(), "Walking");
    graph.setFloat("WalkingSpeed", 0.0999f);
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "Idle");

    // The wrong kind of parameter changes nothing.
    EXPECT_FALSE(graph.setFloat("Walking", 1.0f));
    EXPECT_FALSE(graph.setTrigger("WalkingSpeed"));
    EXPECT_FALSE(graph.setTrigger("Walkin"));
    EXPECT_EQ(graph.getInteger("Level"), 2); // authored default
}

TEST(AnimatorGraph, IntAndBoolConditionsMustAllHold) {
    auto c = controller(R"({
        "parameters": {"Level": "int", "Happy": {"type": "bool", "default": true}},
        "states": [{"name": "A", "transitions": [{"to": "B", "conditions": [
                        {"parameter": "Level", "equals": 3}, {"parameter": "Happy", "is": false}]}]},
                   {"name": "B"}]})");
    // With no defaultState given, the graph starts in A, the first state listed.
    AnimatorGraph graph(c);
    // Only one of the two conditions holds after this, since Happy starts out true; a graph that
    // accepted either condition would move to B here.
    graph.setInteger("Level", 3);
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "A"); // Happy is still true
    graph.setBool("Happy", false);
    graph.update(frameSeconds);
    EXPECT_EQ(graph.currentStateName(), "B");
}

TEST(AnimatorGraph, ExitTimeLeavesAfterTheClipHasPlayed) {
    auto cheer = controller(R"({
        "parameters": {"LetsGo": "trigger"},
        "states": [{"name": "Idle", "transitions": [{"to": "Cheer", "trigger": "LetsGo"}]},
                   {"name": "Cheer", "clip": "Jump", "transitions": [{"to": "Idle", "exitTime": 1.0}]}],
        "clips": {"Jump": {"length": 0.5, "tracks": [{"path": "Body", "property": "position", "keys": [[0, [0,0,0]], [0.5, [0,1,0]]]}]}}
    })");
    AnimatorGraph g(cheer);
    g.setTrigger("LetsGo");
    g.update(frameSeconds);
    ASSERT_EQ(g.currentStateName(), "Cheer");
    // 0.5 s at 60 frames a second: 30 frames. Entered with no time of its own, it leaves on the 30th.
    for (int i = 0; i < 29; ++i) g.update(frameSeconds);
    // 29 frames make 0.483 s, or 0.967 of the clip, which is short of the exit time of 1.0.
    EXPECT_EQ(g.currentStateName(), "Cheer");
    g.update(frameSeconds);
    EXPECT_EQ(g.currentStateName(), "Idle");
}

TEST(AnimatorGraph, CrossFadeKeepsTheSourceAsCurrentAndBlendsBoth) {
    auto c = controller(R"({
        "parameters": {"Go": "trigger"},
        "states": [{"name": "A", "clip": "Low", "transitions": [{"to": "B", "trigger": "Go", "duration": 0.5}]},
                   {"name": "B", "clip": "High"}],
        "clips": {"Low": {"wrap": "loop", "length": 1, "tracks": [{"path": "Body", "property": "position", "keys": [[0, [0,0,0]]]}]},
                  "High": {"wrap": "loop", "length": 1, "tracks": [{"path": "Body", "property": "position", "keys": [[0, [0,4,0]]]}]}}
    })");
    AnimatorGraph graph(c);
    AnimPose pose;
    graph.setTrigger("Go");
    graph.update(0.0f); // starts the fade without moving time
    EXPECT_TRUE(graph.isInTransition());
    EXPECT_EQ(graph.currentStateName(), "A");
    // Until the fade ends, the target shows up only as nextState, and the state name stays with
    // the source.
    EXPECT_EQ(graph.nextState(), c->stateIndex("B"));
    graph.update(0.25f); // half way
    graph.evaluate(pose);
    // Low holds Body at y 0 and High at y 4. With 0.25 s of the 0.5 s fade gone, both weigh one
    // half, giving 2. Body position is the only channel, so its index is 0.
    EXPECT_FLOAT_EQ(pose.vector(0).y, 2.0f);
    EXPECT_EQ(graph.currentStateName(), "A");
    graph.update(0.25f);
    EXPECT_FALSE(graph.isInTransition());
    EXPECT_EQ(graph.currentStateName(), "B");
    graph.evaluate(pose);
    EXPECT_FLOAT_EQ(pose.vector(0).y, 4.0f);
}

TEST(AnimatorGraph, TriggerSetDuringACrossFadeFiresAfterIt) {
    auto c = controller(R"({
        "parameters": {"Go": "trigger", "Back": "trigger"},
        "states": [{"name": "A", "transitions": [{"to": "B", "trigger": "Go", "duration": 0.5}]},
                   {"name": "B", "transitions": [{"to": "A", "trigger": "Back"}]}]})");
    AnimatorGraph graph(c);
    graph.setTrigger("Go");
    graph.update(0.1f);
    graph.setTrigger("Back");
    graph.update(0.1f);
    EXPECT_TRUE(graph.isInTransition());
    EXPECT_TRUE(graph.isTriggerSet("Back"));
    // Even if the starting update adds nothing to the fade, 0.1 + 0.4 fills its 0.5 s. Back is not
    // used in this same update, as B is still current after it.
    graph.update(0.4f); // the fade ends
    EXPECT_EQ(graph.currentStateName(), "B");
    graph.update(0.1f);
    EXPECT_EQ(graph.currentStateName(), "A");
}

TEST_F(AnimatorGraphTest, BlendFollowsTheFloatAndUndrivenChildrenReturnToRest) {
    const int arm = channel("Body/ArmL", AnimProperty::Rotation);
    const int leg = channel("Body/LegL", AnimProperty::Rotation);
    ASSERT_GE(arm, 0);
    ASSERT_GE(leg, 0);
    AnimPose pose;

    graph.setTrigger("Holding");
    // Midway between the thresholds 0 and 1, so HoldStand and HoldWalk get equal weight.
    graph.setFloat("WalkingSpeed", 0.5f);
    graph.update(frameSeconds);
    graph.evaluate(pose);
    // Both halves hold the arm at -90 degrees; only the walking half bends the leg by 20: about 10 degrees.
    EXPECT_NEAR(glm::degrees(glm::angle(pose.rotation(static_cast<std::uint32_t>(arm)))), 90.0f, 1e-3f);
    EXPECT_NEAR(glm::degrees(glm::angle(pose.rotation(static_cast<std::uint32_t>(leg)))), 10.0f, 0.1f);
    // Blended clips run in step, at the mean of their lengths (1 s and 3 s: 2 s for a pass).
    const double before = graph.normalizedTime();
    graph.update(0.5f);
    // Half a second of a 2 s pass is a quarter of normalised time.
    EXPECT_NEAR(graph.normalizedTime() - before, 0.25, 1e-9);

    graph.setTrigger("Idle");
    graph.update(frameSeconds);
    graph.evaluate(pose);
    // The standing clip drives neither arm nor leg: both go back to rest.
    EXPECT_NEAR(glm::angle(pose.rotation(static_cast<std::uint32_t>(arm))), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::angle(pose.rotation(static_cast<std::uint32_t>(leg))), 0.0f, 1e-3f);
}

TEST_F(AnimatorGraphTest, SpeedParameterScalesTimeAndEventsFollow) {
    graph.setTrigger("Walking");
    graph.setFloat("WalkingSpeed", 0.5f);
    // A zero step takes the transition without moving the clip, so the loop below counts from the
    // start of Walk. The speed of 0.5 also keeps the exit for speeds less than 0.1 from being
    // taken.
    graph.update(0.0f);
    ASSERT_EQ(graph.currentStateName(), "Walking");
    // At half speed the left step (0.25 s into the clip) comes after 0.5 s.
    int left = 0;
    for (int i = 0; i < 30; ++i) {
        graph.update(frameSeconds);
        // Read inside the loop, so that an event is caught in the update that fires it. The
        // comparison adds 1 for a match and 0 otherwise.
        for (const AnimEvent* e : graph.firedEvents()) left += e->function == "AddLeftStep";
        // 29 updates bring the clip to 29/60 × 0.5 = 0.242 s, just before the step at 0.25 s; the
        // thirtieth reaches it.
        if (i == 28) {
            EXPECT_EQ(left, 0);
        }
    }
    EXPECT_EQ(left, 1);
}
