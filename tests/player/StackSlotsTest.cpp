/*
 * Compares the placement maths for carried stacks and the follow camera with fixed expected
 * numbers, calling free functions directly without building a scene. The slot, yaw and goal
 * functions are checked call by call, while smoothDamp is stepped frame by frame because its
 * spring speed lives in a variable the caller keeps between calls.
 */
#include "player/StackSlots.h"
#include "player/CameraFollow.h"

#include "platform/MathUtil.h"

#include <gtest/gtest.h>

#include <string>

using namespace bw;

namespace {

void expectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Item numbers start at 1. On foot each further item sits 0.57 higher, so the fifth is at 1.17 + 4
// * 0.57 = 3.45.
TEST(StackSlots, FrontSlotsPerCarrierAndVehicle) {
    struct Case {
        const char* what;
        int n;
        bool isPlayer;
        PlayerOutlook outlook;
        glm::vec3 slot;
    };
    const Case cases[] = {
        {"first on foot", 1, true, PlayerOutlook::Normal, {0.0f, 1.17f, 0.5f}},
        {"fifth on foot", 5, true, PlayerOutlook::Normal, {0.0f, 3.45f, 0.5f}},
        {"first on the liftfork", 1, true, PlayerOutlook::Car, {0.0f, 0.25f, 1.28f}},
        {"first with the trolley", 1, true, PlayerOutlook::Trolley, {0.0f, 0.40f, 0.75f}},
        {"first on the scooter", 1, true, PlayerOutlook::Scooter, {0.0f, 1.67f, 0.5f}},
        // A helper's stack ignores whatever outlook is passed along.
        {"third of a helper", 3, false, PlayerOutlook::Car, {0.0f, 2.31f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectNear(frontSlot(c.n, c.isPlayer, c.outlook), c.slot);
    }
}

TEST(StackSlots, BackStackFillsColumnsOfTwenty) {
    // Items are 0.35 apart, so the twentieth is at 1.0 + 19 * 0.35 = 7.65; item 21 starts again at
    // the bottom, 0.425 further back.
    expectNear(backSlot(1), {0.0f, 1.0f, -0.5f});
    expectNear(backSlot(20), {0.0f, 7.65f, -0.5f});
    expectNear(backSlot(21), {0.0f, 1.0f, -0.925f});
    expectNear(backSlot(41), {0.0f, 1.0f, -1.35f});
}

TEST(StackSlots, FlightArchesTwoUnitsAboveTheMiddle) {
    // Height is the average 0.585 plus 2; z is (4 + 0.5) / 2 = 2.25.
    expectNear(flightMidpoint({0.0f, 0.0f, 4.0f}, {0.0f, 1.17f, 0.5f}), {0.0f, 2.585f, 2.25f});
}

TEST(CameraFollow, YawTurnsWorldForwardOntoTheFlattenedView) {
    for (float yaw : {0.0f, 45.0f, -45.0f, 90.0f, 135.0f, -170.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw));
        // A camera tilted down 50 degrees and turned by `yaw`.
        const glm::vec3 forward = platform::quatFromEuler({50.0f, yaw, 0.0f}) * platform::vecForward;
        const float angle = cameraYawDegrees(forward);
        EXPECT_NEAR(angle, yaw, 1e-3f);
        const glm::vec3 turned = platform::quatFromEuler({0.0f, angle, 0.0f}) * platform::vecForward;
        expectNear(turned, glm::normalize(glm::vec3(forward.x, 0.0f, forward.z)));
    }
    // Looking straight down leaves no horizontal direction to measure, so the yaw falls back to
    // exactly 0.
    EXPECT_EQ(cameraYawDegrees({0.0f, -1.0f, 0.0f}), 0.0f);
}

TEST(CameraFollow, SmoothDampSettlesWithoutOvershoot) {
    glm::vec3 position(0.0f, 10.0f, 0.0f);
    glm::vec3 velocity(0.0f);
    const glm::vec3 goal(10.0f, 10.0f, -4.0f);
    float lastDistance = glm::length(goal - position);
    // 600 frames are 10 s, twenty smoothing times; the 1e-5 slack absorbs rounding.
    for (int frame = 0; frame < 600; ++frame) {
        position = smoothDamp(position, goal, velocity, 0.5f, 1.0f / 60.0f);
        const float distance = glm::length(goal - position);
        ASSERT_LE(distance, lastDistance + 1e-5f) << "frame " << frame;
        ASSERT_LE(position.x, goal.x + 1e-5f) << "overshoot at frame " << frame;
        lastDistance = distance;
    }
    expectNear(position, goal);
    // After one smoothing time the spring has covered about 60 % of the way (1 - 3 e^-2).
    glm::vec3 p(0.0f), v(0.0f);
    for (int frame = 0; frame < 30; ++frame) p = smoothDamp(p, {10.0f, 0.0f, 0.0f}, v, 0.5f, 1.0f / 60.0f);
    EXPECT_GT(p.x, 5.0f);
    EXPECT_LT(p.x, 9.0f);
}

TEST(CameraFollow, GoalKeepsHeightAndMapCameraKeepsX) {
    const glm::vec3 offset(3.0f, 20.0f, -15.0f);
    // Height comes from the offset alone: 20, not 7 + 20. With the flag set, x does too: 3, not 5
    // + 3.
    expectNear(followGoal({5.0f, 7.0f, 2.0f}, offset, false), {8.0f, 20.0f, -13.0f});
    expectNear(followGoal({5.0f, 7.0f, 2.0f}, offset, true), {3.0f, 20.0f, -13.0f});
    // This is the centre of the bounding box, not the mean: z spans -2 to 6, giving 2, where the
    // mean would be 4/3.
    expectNear(targetsCentre({{0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, -2.0f}, {1.0f, 0.0f, 6.0f}}), {2.0f, 1.0f, 2.0f});
}

} // namespace
