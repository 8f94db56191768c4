#include "PeerWorkload.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The synthetic peer load must count what the reference engine counts in the same window, so that the
// side-by-side timings compare the same work.
TEST(PeerLoad, ConfigACountsMatchTheReference) {
    bw::bench::PeerConfig cfg; // A: 1000 objects, 100 triggers, 20 bodies, 100 routines
    const bw::bench::PeerResult r = bw::bench::runPeerWorkload(cfg);
    EXPECT_EQ(r.physicsTicks, 500);
    // Enters and exits may differ by one per body at the window's edges when the tick phase differs.
    EXPECT_LE(std::abs(r.counts.enters - 202), 2);
    EXPECT_LE(std::abs(r.counts.exits - 203), 2);
    // Stays differ only in contact-margin cases at the areas' edges.
    EXPECT_LE(std::abs(r.counts.stay - 9465), 10);
    EXPECT_EQ(r.counts.timerSteps, 1350);
    EXPECT_EQ(r.counts.frameSteps, 30000);
}
