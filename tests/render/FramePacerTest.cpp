#include "render/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bw::render::FramePacer;

constexpr double period = 1.0 / 60.0;

// Plays frames of the given lengths (seconds of work each) through the pacer and returns its waits.
std::vector<double> waitsFor(const std::vector<double>& workSeconds) {
    FramePacer pacer(period);
    std::vector<double> waits;
    double now = 100.0;
    pacer.waitAfterFrame(now); // the frame before: starts the schedule
    for (double work : workSeconds) {
        now += work;
        const double wait = pacer.waitAfterFrame(now);
        waits.push_back(wait);
        now += wait;
    }
    return waits;
}

TEST(FramePacerTest, NeverWaitsAfterALateFrame) {
    // A game that cannot reach the rate (every frame 20-40 ms) runs flat out: no frame ever waits.
    for (double wait : waitsFor({0.020, 0.031, 0.040, 0.017, 0.025, 0.0167})) EXPECT_EQ(wait, 0.0);
}

TEST(FramePacerTest, FastFramesWaitForTheirDeadlineAndLateOnesRestartTheSchedule) {
    const std::vector<double> waits = waitsFor({0.005, 0.010, 0.030, 0.004, 0.016});
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_NEAR(waits[0], period - 0.005, 1e-9);
    EXPECT_NEAR(waits[1], period - 0.010, 1e-9);
    EXPECT_EQ(waits[2], 0.0); // late by 13 ms: straight on, and the next deadline is a period from now
    EXPECT_NEAR(waits[3], period - 0.004, 1e-9);
    EXPECT_NEAR(waits[4], period - 0.016, 1e-9);
}

TEST(FramePacerTest, AnOvershotSleepIsNotCarriedIntoTheNextFrame) {
    FramePacer pacer(period);
    pacer.waitAfterFrame(0.0);
    const double wait = pacer.waitAfterFrame(0.004);
    // The sleep overshoots by 2 ms; the next frame's deadline still lies on the 60 Hz grid.
    const double woke = 0.004 + wait + 0.002;
    EXPECT_NEAR(pacer.waitAfterFrame(woke + 0.005), 2.0 * period - (woke + 0.005), 1e-9);
}

TEST(FramePacerTest, PeriodZeroTurnsPacingOff) {
    FramePacer pacer(0.0);
    EXPECT_EQ(pacer.waitAfterFrame(0.0), 0.0);
    EXPECT_EQ(pacer.waitAfterFrame(0.001), 0.0);
}

} // namespace
