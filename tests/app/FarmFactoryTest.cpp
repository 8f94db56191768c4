// The farm (Factory8) as the shipped game plays it, through the real program with the autopilot: started
// from a data folder that holds only "buildLvIndex" 8, played to its win with rewarded videos ready and
// with none ever ready (the sanitizer build plays its first stretch only); and the timed balloon coming
// down there with 15 items of kinds the farm sells, lying loose to be picked up.

#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include "platform/PrefsStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using bw::test::intOr;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int farm = 8;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool toTheWin = false;
#else
constexpr bool toTheWin = true;
#endif

// The game seconds of the "level passed" line of `scene`, or a negative number without one.
double passedSeconds(const std::string& log, const std::string& scene) {
    const std::string line = "level passed: " + scene + ": ";
    const std::size_t at = log.find(line);
    if (at == std::string::npos) return -1.0;
    double seconds = -1.0;
    std::sscanf(log.c_str() + at + line.size(), "%lf", &seconds);
    return seconds;
}

void storeFarmAsNext(const fs::path& folder) {
    bw::platform::PrefsStore store;
    ASSERT_TRUE(store.open(folder).ok);
    store.setInt("buildLvIndex", farm);
}

TEST(FarmFactory, WonFromItsStartWithinItsPlayTimeWithVideosAndWithout) {
    for (const char* ads : {"ready", "none"}) {
        SCOPED_TRACE(std::string("--ads ") + ads);
        const bool videos = std::string(ads) == "ready";
        bw::test::TempDir data;
        storeFarmAsNext(data.path());
        const std::string log = (data.path() / "autopilot.log").string();
        // The boot scene resumes the stored factory; the sanitizer build stops after four game minutes.
        const std::string frames = toTheWin ? "72000" : "14400";
        const auto run = bw::test::runProcess(bw::test::beltworksBinary(),
                                              {"--headless", "--autopilot", "--until-passed", "--quiet", "--seed", "1",
                                               "--ads", ads, "--frames", frames, "--data-dir", data.path().string(),
                                               "--content", bw::test::repoContentDir(), "--autopilot-log", log});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string decisions = bw::test::readFile(log);
        // The balloon is called once it is ready (three minutes in) and what it dropped is picked up.
        const std::size_t called = decisions.find("call-balloon /BalloonSpot");
        ASSERT_NE(called, std::string::npos) << decisions.substr(0, 2000);
        EXPECT_NE(decisions.find("pick-up-item", called), std::string::npos);
        if (!toTheWin) {
            EXPECT_NE(decisions.find("pay-buy-zone /Zone4"), std::string::npos);
            continue;
        }
        const double seconds = passedSeconds(decisions, "Factory8");
        ASSERT_GT(seconds, 0.0) << decisions.substr(decisions.size() - 2000);
        EXPECT_GE(seconds, 12.0 * 60.0);
        EXPECT_LE(seconds, 18.5 * 60.0);

        // With videos the farmhand is unlocked at his spot (stored for the farm) and a double-income period
        // is taken; without, neither.
        const Json stored = bw::test::storedValues(data.path());
        EXPECT_EQ(intOr(stored, "Factory8levelpassed", 0), 1);
        EXPECT_EQ(intOr(stored, "Factory8helperUnlockKey", 0), videos ? 1 : 0);
        EXPECT_EQ(decisions.find("unlock-helper /HelperSpot") != std::string::npos, videos);
        EXPECT_EQ(decisions.find("(RVDoubleIncomeTapped)") != std::string::npos, videos);
    }
}

TEST(FarmFactory, TheBalloonComesDownWithFifteenItemsTheFarmSellsThatArePickedUp) {
    bw::test::TempDir data;
    bw::test::ControlledGame game({"--autopilot", "--seed", "1", "--ads", "none", "--scene", std::to_string(farm),
                                   "--data-dir", data.path().string(), "--content", bw::test::repoContentDir()},
                                  data.path() / "game.log");
    ASSERT_TRUE(game.started());
    const auto found = [&](const char* type) {
        const Json reply = game.ask({{"op", "find"}, {"type", type}});
        return reply.value("objects", Json::array()).get<std::vector<std::string>>();
    };
    // No balloon before the first three minutes; one soon after, called by the autopilot at the spot.
    ASSERT_TRUE(game.step(170 * 60));
    EXPECT_TRUE(found("TMBalloon").empty());
    EXPECT_EQ(game.get("/BalloonSpot", "TimedMehanicManager", "isReady"), false);
    bool down = false;
    for (int i = 0; i < 120 && !down; ++i) {
        ASSERT_TRUE(game.step(30));
        down = !found("TMBalloon").empty();
    }
    ASSERT_TRUE(down) << "no balloon within a minute of its first three";
    // The next one is two hours off, on the spot's countdown.
    const std::string countdown = game.get("/BalloonSpot/Bubble/Text", "TextLabel", "text").get<std::string>();
    EXPECT_EQ(countdown.rfind("01:59:", 0), 0u) << countdown;
    EXPECT_EQ(intOr(game.prefs().value("values", Json::object()), "TM_Ready", 0), 0);

    // Landed and opened: 15 loose items (objects at the scene's root), each of a kind a sellable stack of
    // the farm makes.
    ASSERT_TRUE(game.step(80));
    std::set<int> sold;
    for (const std::string& stack : found("FinishProduct"))
        if (game.get(stack, "FinishProduct", "isSellable") == true)
            sold.insert(game.get(stack, "FinishProduct", "finishProductType").get<int>());
    ASSERT_FALSE(sold.empty());
    const auto loose = [&] {
        std::vector<std::string> out;
        for (const std::string& item : found("ResourcesItem"))
            if (std::count(item.begin(), item.end(), '/') == 1) out.push_back(item);
        return out;
    };
    const std::vector<std::string> dropped = loose();
    ASSERT_EQ(dropped.size(), 15u);
    for (const std::string& item : dropped) {
        const int kind = game.get(item, "ResourcesItem", "resourcesType").get<int>();
        EXPECT_TRUE(sold.count(kind) == 1) << item << " of kind " << kind;
    }
    // Two seconds later they can be picked up, and the autopilot does.
    ASSERT_TRUE(game.step(30 * 60));
    EXPECT_LT(loose().size(), dropped.size());
}

} // namespace
