// The sushi bar (Factory9) as the shipped game plays it, through the real program with the autopilot: a
// data folder that holds what the farm before it leaves (the build index of the sushi bar, a small
// wallet and the upgrades bought on the way) starts normally, boot scene first, and the autopilot plays to
// the win, once with rewarded videos ready and once with none ever ready. Each run finishes within the campaign plan's
// 13 to 20 game minutes and goes the whole way of the lines: fish from a pool filleted, rice from a paddy rolled with
// seaweed, both laid into sushi and the sushi sold. The boosts (the briefcase's money, double income) are taken only
// while a video is ready; the equipment spot's vehicles are taken by video, or bought without videos.

#include "platform/PrefsStore.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int sushiBar = 9;

double passedSeconds(const std::string& log) {
    const std::string line = "level passed: Factory9: ";
    const std::size_t at = log.find(line);
    if (at == std::string::npos) return -1.0;
    double seconds = -1.0;
    std::sscanf(log.c_str() + at + line.size(), "%lf", &seconds);
    return seconds;
}

struct Play {
    const char* ads;
    int exitCode = -1;
    std::string err, log;
};

} // namespace

TEST(SushiBar, PlayedFromTheFarmsEndToTheWinInThirteenToTwentyMinutesWithAndWithoutVideos) {
    bw::test::TempDir data;
    Play runs[] = {{"ready"}, {"none"}};
    std::vector<std::thread> workers;
    for (Play& r : runs) {
        const fs::path folder = data.path() / r.ads;
        fs::create_directories(folder);
        {
            bw::platform::PrefsStore store;
            ASSERT_TRUE(store.open(folder).ok);
            store.setInt("buildLvIndex", sushiBar);
            store.setInt("currentMoney", 150);
            // The upgrades a player arrives with, as the autopilot buys them at the earlier factories' spots.
            store.setInt("playSpeedKey", 4);
            store.setInt("playCapacityKey", 4);
            store.setInt("helperCapacityKey", 2);
        }
        // The two plays run side by side (each one program), which halves the test's time.
        workers.emplace_back([&r, folder] {
            const fs::path log = folder / "autopilot.log";
            const auto run =
                bw::test::runProcess(bw::test::beltworksBinary(),
                                     {"--headless", "--autopilot", "--until-passed", "--quiet", "--seed", "1", "--ads",
                                      r.ads, "--frames", "90000", "--data-dir", folder.string(), "--content",
                                      bw::test::repoContentDir(), "--autopilot-log", log.string()});
            r.exitCode = run.exitCode;
            r.err = run.err;
            r.log = bw::test::readFile(log);
        });
    }
    for (std::thread& t : workers) t.join();

    const std::vector<const char*> lines = {"take-products /PoolA/Output",      "feed-machine /FilletA/Input",
                                            "take-products /RiceFieldA/Output", "take-products /RollerA/SeaweedPile",
                                            "feed-machine /SushiA/Input",       "take-products /SushiA/Output",
                                            "serve-counter /Shop/Counter"};
    const std::vector<const char*> boosts = {"(BtnTakeRVMoney)", "(RVDoubleIncomeTapped)"};
    for (const Play& r : runs) {
        SCOPED_TRACE(std::string("--ads ") + r.ads);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const double seconds = passedSeconds(r.log);
        ASSERT_GT(seconds, 0.0) << r.log.substr(r.log.size() > 4000 ? r.log.size() - 4000 : 0);
        EXPECT_GE(seconds, 13.0 * 60.0);
        EXPECT_LE(seconds, 20.0 * 60.0);
        for (const char* step : lines) EXPECT_NE(r.log.find(step), std::string::npos) << step;
        const bool videos = std::string(r.ads) == "ready";
        for (const char* step : boosts) EXPECT_EQ(r.log.find(step) != std::string::npos, videos) << step;
        EXPECT_NE(r.log.find("visit-equipment-spot /EquipmentSpot"), std::string::npos);
        EXPECT_NE(r.log.find(videos ? "(BtnRvPressed)" : "(BtnBuyPressed)"), std::string::npos);
        if (!videos) {
            EXPECT_EQ(r.log.find("(BtnRvPressed)"), std::string::npos);
        }
    }
}
