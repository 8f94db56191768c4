// Factories 3 to 10 as the shipped game plays them, through the real program with the autopilot: each one
// from an empty data folder to its end, and back two hours later to the offline money on the cashier's
// pile; then the whole row in one session, each win leading through the bonus panel and the map's go
// button into the next factory, and what follows the tenth (the map's start-over, or a restart) leading
// back into play (tests/app/Factory10Test.cpp once the tenth is a real factory). The scenes' names, their starting pile, their cashier pile and their unlock sequence
// are read from the content, so the stand-ins can be replaced by real factories without changing the test.

#include "platform/DeviceClock.h"
#include "platform/PrefsStore.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bw::test::readFile;

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int firstStandIn = 3;
constexpr int lastFactory = 10;
constexpr int mapIndex = 11;
constexpr int firstRegularFactory = 2;

Json readJson(const fs::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

// What the test needs of a factory's scene file: its name and its level manager's settings.
struct Factory {
    std::string name;
    std::string firstMoney, cashierMoney; // object paths
    std::vector<std::string> sequence;
};

Factory factoryAt(int buildIndex) {
    const fs::path content = bw::test::repoContentDir();
    const Json scenes = readJson(content / "build.json")["scenes"];
    const Json scene = readJson(content / scenes.at(static_cast<std::size_t>(buildIndex)).get<std::string>());
    Factory f;
    f.name = scene.value("name", "");
    for (const Json& object : scene["objects"])
        for (const Json& c : object.value("components", Json::array()))
            if (c.value("type", "") == "LevelManger") {
                f.firstMoney = c.value("firstMoney", "");
                f.cashierMoney = c.value("CashierMoney", "");
                for (const Json& e : c.value("UnlockComponents", Json::array()))
                    f.sequence.push_back(e.is_string() ? e.get<std::string>() : "");
            }
    return f;
}

// A stand-in's unlock sequence is its one factory-completing zone; a real factory has its own tests.
bool isStandIn(int buildIndex) {
    return factoryAt(buildIndex).sequence.size() == 1;
}

// The first stand-in, and the last of those that follow it without a real factory between them.
int firstChainedStandIn() {
    int first = firstStandIn;
    while (first <= lastFactory && !isStandIn(first)) ++first;
    return first;
}

int lastChainedStandIn(int first) {
    int last = first;
    while (last + 1 <= lastFactory && isStandIn(last + 1)) ++last;
    return last;
}

Json storedValues(const fs::path& data) {
    bw::platform::PrefsStore store;
    EXPECT_TRUE(store.open(data).ok);
    return store.all();
}

std::vector<std::string> baseArgs(const fs::path& data, const fs::path& log) {
    return {"--headless", "--autopilot", "--seed",      "1",         "--autopilot-log",
            log.string(), "--data-dir",  data.string(), "--content", bw::test::repoContentDir()};
}

} // namespace

TEST(StandInFactories, EachIsPlayedFromAnEmptyDataFolderToItsEndAndPaysOfflineMoneyOnReturn) {
    if (firstChainedStandIn() > lastFactory) GTEST_SKIP() << "no stand-ins left";
    for (int index = firstStandIn; index <= lastFactory; ++index) {
        if (!isStandIn(index)) continue;
        const Factory f = factoryAt(index);
        SCOPED_TRACE(testing::Message() << "build index " << index << " " << f.name);
        ASSERT_FALSE(f.sequence.empty()) << "no unlock sequence";
        ASSERT_FALSE(f.firstMoney.empty());
        ASSERT_FALSE(f.cashierMoney.empty()) << "a regular factory shows offline money on its cashier's pile";
        bw::test::TempDir data;
        const fs::path log = data.path() / "autopilot.log";

        // Twenty game minutes at most: a stand-in takes seconds, a real factory up to about sixteen minutes.
        std::vector<std::string> args = baseArgs(data.path(), log);
        for (const char* a :
             {"--until-passed", "--quiet", "--frames", "72000", "--clock", "2026-12-23T10:00:00", "--scene"})
            args.emplace_back(a);
        args.push_back(std::to_string(index));
        const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string decisions = readFile(log);
        ASSERT_NE(decisions.find("level passed: " + f.name + ":"), std::string::npos) << decisions;
        // The player's way: the starting pile's money into the zone that completes the factory.
        const std::size_t collected = decisions.find("collect-money " + f.firstMoney);
        const std::size_t paid = decisions.find("pay-buy-zone " + f.sequence.back());
        ASSERT_NE(collected, std::string::npos) << decisions;
        ASSERT_NE(paid, std::string::npos) << decisions;
        EXPECT_LT(collected, paid);

        const Json stored = storedValues(data.path());
        EXPECT_EQ(stored.value(f.name + "levelpassed", 0), 1) << stored.dump();
        EXPECT_EQ(stored.value("unlock_" + std::to_string(index), 0), 1);
        EXPECT_TRUE(stored.contains(f.name + "timeKey")) << "the moment the completed factory was left";

        // Two hours after the factory was left (half the default idle period of four hours): 30 of the 60
        // offline money. A real factory is played for minutes, so the moment is read from the store.
        const auto leftAt =
            bw::platform::LocalDateTime::fromBinaryText(stored.value(f.name + "timeKey", std::string()));
        ASSERT_TRUE(leftAt.has_value());
        const std::string backAt = leftAt->plusSeconds(2 * 3600 + 30).toIso();
        const std::string requests =
            Json{{"op", "step"}, {"frames", 2}}.dump() + "\n" +
            Json{{"op", "get"}, {"object", f.cashierMoney}, {"component", "MoneyZone"}, {"field", "actualAmount"}}
                .dump() +
            "\n" + Json{{"op", "transform"}, {"object", f.firstMoney}}.dump() + "\n";
        const auto back = bw::test::runProcess(bw::test::beltworksBinary(),
                                               {"--headless", "--control", "--scene", std::to_string(index), "--clock",
                                                backAt, "--data-dir", data.path().string(), "--content",
                                                bw::test::repoContentDir()},
                                               requests);
        ASSERT_EQ(back.exitCode, 0) << back.err;
        const std::vector<std::string> replies = bw::test::lines(back.out);
        ASSERT_EQ(replies.size(), 3u) << back.out;
        EXPECT_EQ(Json::parse(replies[1])["value"], 30);
        EXPECT_EQ(Json::parse(replies[2])["active"], false) << "the starting pile is gone in a completed factory";
    }
}

TEST(StandInFactories, EachWinLeadsThroughTheMapIntoTheNextAndAfterTheTenthBackIntoPlay) {
    const int firstChained = firstChainedStandIn();
    if (firstChained > lastFactory) GTEST_SKIP() << "no stand-ins left";
    const int lastChained = lastChainedStandIn(firstChained);
    // The tenth factory's own test (Factory10Test) covers what follows it when it is a real factory.
    if (lastChained < lastFactory) GTEST_SKIP() << "the stand-ins lead into a real factory, covered by its own test";
    bw::test::TempDir data;
    const fs::path log = data.path() / "autopilot.log";
    constexpr int chunkFrames = 120;
    // 40 game minutes: the stand-ins and maps take seconds each, a real factory up to about sixteen minutes.
    constexpr int budgetChunks = 1200;

    // The boot scene first (the save data lives from there on), then the third factory as the map panel
    // would load it; the autopilot plays on. The scene is looked at every two game seconds.
    std::string requests = Json{{"op", "step"}, {"frames", 2}}.dump() + "\n" +
                           Json{{"op", "load"}, {"buildIndex", firstChained}}.dump() + "\n";
    for (int i = 0; i < budgetChunks; ++i)
        requests += Json{{"op", "step"}, {"frames", chunkFrames}}.dump() + "\n{\"op\":\"scene\"}\n";
    // Where it stands after the tenth: the store, the map's buttons, then a press of the one shown.
    requests += "{\"op\":\"prefs\"}\n";
    for (const char* button : {"/Canvas/GoButton", "/Canvas/StartOverButton"})
        requests += Json{{"op", "transform"}, {"object", button}}.dump() + "\n";
    requests += Json{{"op", "call"},
                     {"object", "/Canvas/StartOverButton"},
                     {"component", "Button"},
                     {"method", "Click"},
                     {"args", Json::array()}}
                    .dump() +
                "\n" + Json{{"op", "step"}, {"frames", 2}}.dump() + "\n{\"op\":\"scene\"}\n";
    std::vector<std::string> args = baseArgs(data.path(), log);
    args.emplace_back("--control");
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args, requests);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> replies = bw::test::lines(run.out);
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(2 + 2 * budgetChunks + 6)) << run.err;
    const std::string decisions = readFile(log);

    std::vector<int> entered = {firstChained};
    for (int i = 0; i < budgetChunks; ++i) {
        const int index = Json::parse(replies[static_cast<std::size_t>(3 + 2 * i)]).value("buildIndex", -1);
        if (entered.back() != index) entered.push_back(index);
    }
    std::vector<int> expected;
    for (int index = firstChained; index <= lastFactory; ++index) {
        expected.push_back(index);
        expected.push_back(mapIndex);
    }
    ASSERT_EQ(entered, expected) << decisions;
    for (int index = firstChained; index <= lastFactory; ++index)
        EXPECT_NE(decisions.find("level passed: " + factoryAt(index).name + ":"), std::string::npos) << index;

    // After the tenth the map offers the start-over instead of the go button, and it leads into the first
    // regular factory.
    // The store then resumes the map scene (the last of the build list) and names the tenth as won.
    const std::size_t at = 2 + 2 * budgetChunks;
    const Json stored = Json::parse(replies[at])["values"];
    EXPECT_EQ(stored.value("buildLvIndex", 0), mapIndex);
    EXPECT_EQ(stored.value("justPassedLv", 0), lastFactory);
    for (int index = firstChained; index <= lastFactory; ++index) {
        EXPECT_EQ(stored.value(factoryAt(index).name + "levelpassed", 0), 1) << index;
        EXPECT_EQ(stored.value("unlock_" + std::to_string(index), 0), 1) << index;
    }
    EXPECT_EQ(Json::parse(replies[at + 1])["active"], false) << "go button";
    EXPECT_EQ(Json::parse(replies[at + 2])["active"], true) << "start-over button";
    EXPECT_EQ(Json::parse(replies[at + 5])["buildIndex"], firstRegularFactory);
}
