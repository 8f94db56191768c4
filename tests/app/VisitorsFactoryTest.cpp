// The jewellery factory (Factory7) as the shipped game plays it, through the real program with the
// autopilot, from an empty data folder: with rewarded videos ready the VIP comes to its counter, is taken by
// its video and served, and the engineer's speed-up is taken; with no video ever ready no VIP comes and the
// engineer's offer is never opened. Both runs finish the factory within the campaign plan's 12 to 16 game
// minutes.

#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int jewelleryIndex = 7;

// The game seconds of the "level passed" line, or a negative number without one.
double passedSeconds(const std::string& log) {
    const std::size_t at = log.find("level passed: Factory7: ");
    if (at == std::string::npos) return -1.0;
    double seconds = -1.0;
    std::sscanf(log.c_str() + at, "level passed: Factory7: %lf", &seconds);
    return seconds;
}

TEST(VisitorsFactory, TheJewelleryIsFinishedInTwelveToSixteenMinutesWithAndWithoutVideos) {
    for (const char* ads : {"ready", "none"}) {
        SCOPED_TRACE(ads);
        bw::test::TempDir data;
        const std::string log = (data.path() / "autopilot.log").string();
        const auto run = bw::test::runProcess(
            bw::test::beltworksBinary(),
            {"--headless", "--autopilot", "--until-passed", "--quiet", "--seed", "1", "--ads", ads, "--scene",
             std::to_string(jewelleryIndex), "--frames", "72000", "--data-dir", data.path().string(), "--content",
             bw::test::repoContentDir(), "--autopilot-log", log});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string decisions = bw::test::readFile(log);
        const double seconds = passedSeconds(decisions);
        ASSERT_GT(seconds, 0.0) << decisions;
        EXPECT_GE(seconds, 12.0 * 60.0);
        EXPECT_LE(seconds, 16.0 * 60.0);

        const bool videos = std::string(ads) == "ready";
        for (const char* step : {"meet-vip /Shop/VIPPoint", "(BtnTakeVip)", "serve-vip /Shop/VIPPoint",
                                 "meet-engineer /Engineer", "(BtnTakeMSU)"})
            EXPECT_EQ(decisions.find(step) != std::string::npos, videos) << step;
    }
}

} // namespace
