// Factory10, the campaign's last factory, through the real program: the autopilot resumes it from a stored
// "buildLvIndex" 10 with the upgrades bought before it, buys every zone, fills the convoy and the final truck, and
// wins; the map that follows offers the start-over, which leads into the first regular factory, and a game closed on
// that map resumes on it and its go button leads back into play. With and without rewarded videos.

#include "platform/PrefsStore.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using bw::test::readFile;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int tenth = 10;
constexpr int mapIndex = 11;
constexpr int firstRegularFactory = 2;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool withoutVideosToo = false; // several times slower: one play, the shorter one with videos
#else
constexpr bool withoutVideosToo = true;
#endif

std::vector<std::string> baseArgs(const fs::path& data, const fs::path& log, const char* ads) {
    return {"--headless", "--autopilot", "--seed",      "1",         "--autopilot-log",
            log.string(), "--data-dir",  data.string(), "--content", bw::test::repoContentDir(),
            "--ads",      ads,           "--control"};
}

std::string step(int frames) {
    return Json{{"op", "step"}, {"frames", frames}}.dump() + "\n{\"op\":\"scene\"}\n";
}

} // namespace

TEST(Factory10, TheAutopilotFillsTheConvoyWinsAndTheMapStartsOverOrResumesAfterARestart) {
    struct Case {
        const char* ads;
        bool startOver; // press the map's start-over; otherwise close the game on the map and start again
    };
    for (const Case c : {Case{"ready", true}, Case{"none", false}}) {
        if (!withoutVideosToo && !c.startOver) continue;
        SCOPED_TRACE(c.ads);
        bw::test::TempDir data;
        {
            bw::platform::PrefsStore store;
            ASSERT_TRUE(store.open(data.path()).ok);
            store.setInt("buildLvIndex", tenth);
            // The upgrades a player arrives with, as the autopilot buys them at the earlier factories' spots.
            store.setInt("playSpeedKey", 4);
            store.setInt("playCapacityKey", 4);
            store.setInt("helperCapacityKey", 2);
        }
        const fs::path log = data.path() / "autopilot.log";
        constexpr int chunkFrames = 600;
        constexpr int budgetChunks = 300; // 50 game minutes
        std::string requests;
        for (int i = 0; i < budgetChunks; ++i) requests += step(chunkFrames);
        requests += "{\"op\":\"prefs\"}\n";
        for (const char* button : {"/Canvas/GoButton", "/Canvas/StartOverButton"})
            requests += Json{{"op", "transform"}, {"object", button}}.dump() + "\n";
        if (c.startOver)
            requests += Json{{"op", "call"},
                             {"object", "/Canvas/StartOverButton"},
                             {"component", "Button"},
                             {"method", "Click"},
                             {"args", Json::array()}}
                            .dump() +
                        "\n" + step(2);
        const auto run = bw::test::runProcess(bw::test::beltworksBinary(), baseArgs(data.path(), log, c.ads), requests);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> replies = bw::test::lines(run.out);
        ASSERT_EQ(replies.size(), static_cast<std::size_t>(2 * budgetChunks + 3 + (c.startOver ? 3 : 0))) << run.err;
        const std::string decisions = readFile(log);

        std::vector<int> entered;
        for (int i = 0; i < budgetChunks; ++i) {
            const int index = Json::parse(replies[static_cast<std::size_t>(2 * i + 1)]).value("buildIndex", -1);
            if (entered.empty() || entered.back() != index) entered.push_back(index);
        }
        ASSERT_EQ(entered, (std::vector<int>{tenth, mapIndex})) << decisions;
        // Every zone bought, then the convoy loaded truck by truck; the final truck's win completes it.
        const std::size_t lastZone = decisions.find("pay-buy-zone /Zone14 ");
        const std::size_t convoyA = decisions.find("load-truck /ConvoyA ");
        const std::size_t convoyB = decisions.find("load-truck /ConvoyB ");
        const std::size_t final = decisions.find("load-truck /FinalTruck ");
        const std::size_t passed = decisions.find("level passed: Factory10:");
        ASSERT_NE(passed, std::string::npos) << decisions;
        ASSERT_NE(lastZone, std::string::npos);
        ASSERT_NE(convoyA, std::string::npos);
        ASSERT_NE(convoyB, std::string::npos);
        ASSERT_NE(final, std::string::npos);
        EXPECT_LT(lastZone, convoyA);
        EXPECT_LT(convoyA, convoyB);
        EXPECT_LT(convoyB, final);
        EXPECT_LT(final, passed);

        const std::size_t at = 2 * budgetChunks;
        const Json stored = Json::parse(replies[at])["values"];
        EXPECT_EQ(stored.value("buildLvIndex", 0), mapIndex);
        EXPECT_EQ(stored.value("justPassedLv", 0), tenth);
        EXPECT_EQ(stored.value("Factory10levelpassed", 0), 1);
        EXPECT_EQ(stored.value("unlock_10", 0), 1);
        EXPECT_EQ(Json::parse(replies[at + 1])["active"], false) << "go button";
        EXPECT_EQ(Json::parse(replies[at + 2])["active"], true) << "start-over button";
        if (c.startOver) {
            EXPECT_EQ(Json::parse(replies[at + 5])["buildIndex"], firstRegularFactory);
            continue;
        }
        // Started again: the boot scene resumes the map scene (the won factory is not stored, so it opens
        // the first land), and the autopilot presses its go button.
        std::string again;
        for (int i = 0; i < 10; ++i) again += step(120);
        const auto restart =
            bw::test::runProcess(bw::test::beltworksBinary(), baseArgs(data.path(), log, c.ads), again);
        ASSERT_EQ(restart.exitCode, 0) << restart.err;
        const std::vector<std::string> later = bw::test::lines(restart.out);
        ASSERT_EQ(later.size(), 20u) << restart.err;
        std::vector<int> resumed;
        for (int i = 0; i < 10; ++i) {
            const int index = Json::parse(later[static_cast<std::size_t>(2 * i + 1)]).value("buildIndex", -1);
            if (resumed.empty() || resumed.back() != index) resumed.push_back(index);
        }
        EXPECT_EQ(resumed, (std::vector<int>{mapIndex, firstRegularFactory})) << readFile(log);
    }
}
