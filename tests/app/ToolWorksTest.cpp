// The tool works (Factory3) through the real program: the autopilot plays it from an empty data folder,
// after the tutorial and Factory2, to its win (without videos, so without boosts); and a game killed while a truck is
// half loaded comes back with the truck asking for exactly what was still missing and the wallet the store holds.
#include "platform/PrefsStore.h"
#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace {

using Json = nlohmann::json;

constexpr int toolWorksIndex = 3;
constexpr const char* handlesTruck = "/TruckHandles";
constexpr const char* handlesTruckKey = "Factory3truckKey3"; // its place in the unlock sequence
constexpr const char* wallet = "/GameManager";

// The game seconds the autopilot's log gives for a passed factory, or -1.
double passedAfter(const std::string& log, const std::string& factory) {
    const std::regex line("level passed: " + factory + ": ([0-9.]+) game s");
    std::smatch m;
    return std::regex_search(log, m, line) ? std::atof(m[1].str().c_str()) : -1.0;
}

int walletOf(bw::test::ControlledGame& game) {
    return game.get(wallet, "MoneyManager", "currentMoney").get<int>();
}

} // namespace

TEST(ToolWorks, TheAutopilotPlaysItAfterTheFirstTwoFactoriesToItsWinInEightToTwelveGameMinutes) {
    bw::test::TempDir data;
    const auto log = data.path() / "autopilot.log";
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(),
                                          {"--headless", "--autopilot", "--until-passed-count", "3", "--seed", "2",
                                           // the factory's own pace: with videos the autopilot takes double
                                           // income whenever it is offered and is done in about 6 minutes
                                           "--ads", "none", "--autopilot-log", log.string(), "--data-dir",
                                           data.path().string(), "--content", bw::test::repoContentDir()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string decisions = bw::test::readFile(log);
    ASSERT_GT(passedAfter(decisions, "Factory2"), 0.0) << decisions.substr(0, 2000);
    const double seconds = passedAfter(decisions, "Factory3");
    ASSERT_GT(seconds, 0.0) << decisions.substr(decisions.size() > 3000 ? decisions.size() - 3000 : 0);
    EXPECT_GE(seconds, 8 * 60.0);
    EXPECT_LE(seconds, 12 * 60.0);
    // Both trucks were loaded on the way.
    EXPECT_NE(decisions.find("load-truck /TruckHandles"), std::string::npos);
    EXPECT_NE(decisions.find("load-truck /TruckHammers"), std::string::npos);

    const Json stored = bw::test::storedValues(data.path());
    EXPECT_EQ(bw::test::intOr(stored, "Factory3levelpassed", 0), 1);
    EXPECT_EQ(bw::test::intOr(stored, "buildLvIndex", 0), toolWorksIndex + 1);
}

TEST(ToolWorks, KilledWhileATruckIsHalfLoadedItAsksForExactlyTheRestAndTheWalletIsAsStored) {
    bw::test::TempDir data;
    {
        // The handles truck is bought (the index stands after it), the wallet is empty.
        bw::platform::PrefsStore store;
        ASSERT_TRUE(store.open(data.path()).ok);
        store.setInt("buildLvIndex", toolWorksIndex);
        store.setInt("Factory3unlockindex", 4);
        store.setInt("currentMoney", 0);
    }
    int expected = -1; // the remaining order of the boxes that landed, at the kill
    {
        bw::test::ControlledGame game(
            {"--autopilot", "--seed", "3", "--data-dir", data.path().string(), "--content", bw::test::repoContentDir()},
            data.path() / "first.log");
        ASSERT_TRUE(game.started());
        for (int frames = 0; frames < 8 * 3600 && expected < 0; frames += 3) {
            ASSERT_TRUE(game.step(3));
            const Json boxes = game.get(handlesTruck, "TruckControl", "firstMats");
            if (!boxes.is_array()) continue; // not loaded yet
            const int order = game.get(handlesTruck, "TruckControl", "maxGoods").get<int>();
            const bool flying = game.get(handlesTruck, "TruckControl", "isCollecting").get<bool>();
            const int landed = static_cast<int>(boxes.size()) - (flying ? 1 : 0);
            if (game.get(handlesTruck, "TruckControl", "isFull") == false && landed >= 2 && landed <= order - 2)
                expected = order - landed;
        }
        ASSERT_GT(expected, 0) << "the truck was never half loaded";
        ASSERT_TRUE(game.killNow());
    }
    const Json stored = bw::test::storedValues(data.path());
    EXPECT_EQ(bw::test::intOr(stored, handlesTruckKey, -1), expected);
    const int storedWallet = bw::test::intOr(stored, "currentMoney", -1);
    EXPECT_GT(storedWallet, 0) << "the landed boxes paid into the stored wallet";

    bw::test::ControlledGame game({"--data-dir", data.path().string(), "--content", bw::test::repoContentDir()},
                                  data.path() / "second.log");
    ASSERT_TRUE(game.started());
    for (int frames = 0; frames < 600 && game.ask({{"op", "scene"}}).value("buildIndex", -1) != toolWorksIndex;
         frames += 10)
        ASSERT_TRUE(game.step(10));
    ASSERT_TRUE(game.step(30));
    EXPECT_EQ(game.get(handlesTruck, "TruckControl", "maxGoods"), expected);
    EXPECT_EQ(game.get(handlesTruck, "TruckControl", "firstMats"), Json::array());
    const std::string label = game.get(handlesTruck, "TruckControl", "RequireNumText").get<std::string>();
    EXPECT_EQ(game.get(label, "TextLabel", "text"), std::to_string(expected));
    EXPECT_EQ(walletOf(game), storedWallet);
}
