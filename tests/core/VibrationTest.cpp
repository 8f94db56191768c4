/*
 * Checks that a shake displaces an object and then puts it back on its start point bit for bit, so
 * repeated shakes cannot make a machine drift. Each test builds one shaking object through the
 * fixture, starts a shake and samples the position frame by frame. Final positions are compared
 * with exact equality on purpose, while offsets are only bounded.
 */
#include "core/Vibration.h"

#include "platform/World.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

class VibrationTest : public SceneFixture {
protected:
    Vibration& shaker(glm::vec3 at, platform::Transform* parent = nullptr) {
        platform::GameObject& go = world().createObject("Machine", parent);
        go.transform().setLocalPosition(at);
        Vibration& v = go.addComponent<Vibration>();
        stepFrames(1); // started; frame time is now 1/60
        return v;
    }
};

TEST_F(VibrationTest, AShakeMovesEveryFrameThenEndsExactlyAtTheStart) {
    const glm::vec3 start{1.5f, 0.25f, -3.0f};
    Vibration& v = shaker(start);
    v.StartShake();
    // 0.2 s at 1/60 s a frame: about twelve offsets, each within the shake's reach.
    for (int frame = 0; frame < 11; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const glm::vec3 p = v.transform().position();
        EXPECT_NE(p, start);
        EXPECT_LE(glm::length(p - start), v._distance + 1e-5f);
        stepFrames(1);
    }
    // The loop stepped 11 frames, so these two make 13, just past the 12 frames of a 0.2 s shake.
    stepFrames(2);
    EXPECT_EQ(v.transform().position(), start); // exactly, not nearly
    stepFrames(30);
    EXPECT_EQ(v.transform().position(), start);
}

TEST_F(VibrationTest, ReturnsExactlyUnderATurnedScaledParentAndWhenRestartedMidShake) {
    platform::GameObject& parent = world().createObject("Line");
    parent.transform().setLocalPosition({3.1f, 0.0f, 7.7f});
    // With a turned and scaled parent, a start point converted to world space and back could
    // return with rounding errors, which the exact comparison below would catch.
    parent.transform().setLocalEulerAngles({0.0f, 33.0f, 0.0f});
    parent.transform().setLocalScale(glm::vec3(1.7f));
    const glm::vec3 local{0.3f, 1.1f, -0.9f};
    Vibration& v = shaker(local, &parent.transform());
    v.StartShake();
    stepFrames(4);
    v.StartShake(); // a new shake while off the start point must not move the start
    stepFrames(4);
    v.StartShake();
    stepFrames(20);
    EXPECT_EQ(v.transform().localPosition(), local);
}

TEST_F(VibrationTest, DelayBetweenShakesHoldsEachOffset) {
    const glm::vec3 start{0.0f};
    Vibration& v = shaker(start);
    v._delayBetweenShakes = 0.05f; // three frames
    v.StartShake();
    const glm::vec3 first = v.transform().position();
    // Two frames are 0.033 s, short of the 0.05 s delay; the third reaches it and a new offset is
    // drawn.
    stepFrames(2);
    EXPECT_EQ(v.transform().position(), first);
    stepFrames(1);
    EXPECT_NE(v.transform().position(), first);
}

TEST_F(VibrationTest, KeepVibrateGoesOnAndDisablingLeavesTheObjectAtItsStart) {
    const glm::vec3 start{2.0f, 0.0f, 2.0f};
    Vibration& v = shaker(start);
    v.KeepVibrate();
    // 180 frames are 3 s, fifteen times the length of a single shake.
    stepFrames(60 * 3);
    EXPECT_NE(v.transform().position(), start); // still shaking long after one shake's length
    v.setEnabled(false);
    // Checked before another frame runs: disabling itself must restore the position.
    EXPECT_EQ(v.transform().position(), start);
    stepFrames(5);
    EXPECT_EQ(v.transform().position(), start);
}

} // namespace
} // namespace bw::test
