// The whole campaign as a new player meets it, played by the autopilot through the real program: from an
// empty data folder the boot scene, the tutorial, every factory of the build list with the map between
// them, and after the tenth the map's start-over, which loads the first regular factory again with the
// player's upgrades and money kept. Played with videos always ready and with none ever ready, the two runs
// side by side; each factory's game minutes are held to the autopilot's targets, the table in
// docs/level-design.md ("Autopilot targets"). A factory that is still a stand-in (its unlock sequence one
// completing zone) is played but not timed.
//
// The sanitizer build, several times slower, plays the same chain with a wallet that pays every zone at
// once: the flow from scene to scene and the start-over are covered, the factories' lengths are not.

#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/PrefsStore.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using bw::test::intOr;
using bw::test::readFile;
using Json = nlohmann::json;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool wholePlay = false;
#else
constexpr bool wholePlay = true;
#endif

constexpr int tutorialIndex = 1, firstRegularFactory = 2, lastFactory = 10, mapIndex = 11;
constexpr int chunkFrames = 120;           // the scene is looked at every 2 game seconds
constexpr int gameMinutesAllowed = 6 * 60; // far above the whole campaign's length
constexpr int richWallet = 10'000'000;     // the sanitizer build's wallet: every zone paid at once
const char* const keptKeys[] = {"playSpeedKey", "playCapacityKey", "scooterKey", "trolleyKey", "liftforkKey"};

Json readJson(const fs::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

struct Factory {
    std::string name;
    bool standIn = false; // one completing zone: a factory still to be built
};

Factory factoryAt(int buildIndex) {
    const fs::path content = bw::test::repoContentDir();
    const Json scenes = readJson(content / "build.json")["scenes"];
    const Json scene = readJson(content / scenes.at(static_cast<std::size_t>(buildIndex)).get<std::string>());
    Factory f;
    f.name = scene.value("name", "");
    for (const Json& object : scene["objects"])
        for (const Json& c : object.value("components", Json::array()))
            if (c.value("type", "") == "LevelManger")
                f.standIn = c.value("UnlockComponents", Json::array()).size() == 1;
    return f;
}

struct Target {
    double least = 0.0, most = 0.0; // game minutes
};

// The campaign plan's autopilot targets: the rows of the table under "## Autopilot targets" in
// docs/level-design.md, "| scene | least | most |".
std::map<std::string, Target> autopilotTargets() {
    std::ifstream in(fs::path(bw::test::repoContentDir()).parent_path() / "docs" / "level-design.md");
    std::map<std::string, Target> targets;
    bool inSection = false;
    const std::regex row(R"(^\|\s*([A-Za-z0-9]+)\s*\|\s*([0-9.]+)\s*\|\s*([0-9.]+)\s*\|)");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inSection = line == "## Autopilot targets";
        std::smatch m;
        if (inSection && std::regex_search(line, m, row))
            targets[m[1].str()] = {std::stod(m[2].str()), std::stod(m[3].str())};
    }
    return targets;
}

// The game seconds of each "level passed" line of the log, by scene (the first of each).
std::map<std::string, double> passedSeconds(const std::string& log) {
    std::map<std::string, double> seconds;
    const std::regex passed(R"(: level passed: ([^:]+): ([0-9.]+) game s,)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), passed); it != std::sregex_iterator(); ++it)
        seconds.emplace((*it)[1].str(), std::stod((*it)[2].str()));
    return seconds;
}

struct Campaign {
    std::string failure; // empty when the chain ran to the map after the tenth factory
    std::vector<int> entered;
    std::string log;
    Json beforeStartOver; // the store on the map after the tenth factory
    bool goShown = false, startOverShown = false;
    int sceneAfter = -1; // the scene the start-over loaded
    Json walletAfter, storeAfter;
};

// Plays the chain on `data` (with the ad service in `ads` mode) up to the map after the tenth factory,
// then presses the map's start-over.
Campaign playCampaign(const fs::path& data, const std::string& ads) {
    Campaign c;
    if (!wholePlay) {
        bw::platform::PrefsStore store;
        if (!store.open(data).ok) return {"cannot write the data folder"};
        store.setInt("currentMoney", richWallet);
    }
    const fs::path log = data / "autopilot.log";
    bw::test::ControlledGame game({"--autopilot", "--seed", "1", "--ads", ads, "--autopilot-log", log.string(),
                                   "--data-dir", data.string(), "--content", bw::test::repoContentDir()},
                                  data / "game.log");
    if (!game.started()) return {"the game did not start"};
    bool tenthEntered = false;
    for (int frames = 0;; frames += chunkFrames) {
        if (frames > gameMinutesAllowed * 3600) {
            c.failure =
                "not on the map after the tenth factory in " + std::to_string(gameMinutesAllowed) + " game minutes";
            break;
        }
        if (!game.step(chunkFrames)) {
            c.failure = "the game ended after " + std::to_string(frames) + " frames";
            break;
        }
        const int index = game.ask({{"op", "scene"}}).value("buildIndex", -1);
        if (index != 0 && (c.entered.empty() || c.entered.back() != index)) c.entered.push_back(index);
        tenthEntered = tenthEntered || index == lastFactory;
        if (tenthEntered && index == mapIndex) break;
    }
    if (!c.failure.empty()) {
        game.quit(); // the log is written through a buffer: complete once the game has ended
        c.log = readFile(log);
        return c;
    }

    // The map shows its button once the way to the land has been walked (a minute at most).
    for (int frames = 0; frames < 3600 && !c.goShown && !c.startOverShown; frames += chunkFrames) {
        c.goShown = game.active("/Canvas/GoButton").value_or(false);
        c.startOverShown = game.active("/Canvas/StartOverButton").value_or(false);
        if (!c.goShown && !c.startOverShown && !game.step(chunkFrames)) return {"the game ended on the map"};
    }
    c.beforeStartOver = game.prefs();
    game.ask({{"op", "call"},
              {"object", "/Canvas/StartOverButton"},
              {"component", "Button"},
              {"method", "Click"},
              {"args", Json::array()}});
    if (!game.step(2)) return {"the game ended at the start-over"};
    c.sceneAfter = game.ask({{"op", "scene"}}).value("buildIndex", -1);
    c.walletAfter = game.get("/GameManager", "MoneyManager", "currentMoney");
    c.storeAfter = game.prefs();
    game.quit();
    c.log = readFile(log);
    return c;
}

void checkCampaign(const Campaign& c) {
    const std::string tail = c.log.substr(c.log.size() > 3000 ? c.log.size() - 3000 : 0);
    ASSERT_TRUE(c.failure.empty()) << c.failure << "\nend of the autopilot's log:\n" << tail;

    // Boot, tutorial, then each factory in turn with the map after it.
    std::vector<int> expected = {tutorialIndex, mapIndex};
    for (int index = firstRegularFactory; index <= lastFactory; ++index) {
        expected.push_back(index);
        expected.push_back(mapIndex);
    }
    EXPECT_EQ(c.entered, expected) << tail;

    const std::map<std::string, double> passed = passedSeconds(c.log);
    const std::map<std::string, Target> targets = autopilotTargets();
    for (int index = tutorialIndex; index <= lastFactory; ++index) {
        const Factory f = factoryAt(index);
        SCOPED_TRACE(f.name);
        const auto at = passed.find(f.name);
        ASSERT_NE(at, passed.end()) << "never passed";
        EXPECT_EQ(intOr(c.beforeStartOver, f.name + "levelpassed", 0), 1);
        if (!wholePlay || f.standIn) continue;
        const auto target = targets.find(f.name);
        ASSERT_NE(target, targets.end()) << "no row in docs/level-design.md's autopilot targets";
        const double minutes = at->second / 60.0;
        EXPECT_GE(minutes, target->second.least);
        EXPECT_LE(minutes, target->second.most);
    }

    // After the tenth: the map offers the start-over, which keeps the upgrades and the wallet and loads the
    // first regular factory from its start.
    const Json& before = c.beforeStartOver;
    EXPECT_EQ(intOr(before, "buildLvIndex", 0), mapIndex);
    EXPECT_FALSE(c.goShown);
    EXPECT_TRUE(c.startOverShown);
    EXPECT_EQ(c.sceneAfter, firstRegularFactory);
    const Json& after = c.storeAfter;
    for (const char* key : keptKeys) EXPECT_EQ(intOr(after, key, 0), intOr(before, key, 0)) << key;
    EXPECT_GT(intOr(after, "playSpeedKey", 0) + intOr(after, "playCapacityKey", 0), 0)
        << "the campaign bought or won an upgrade on the way";
    EXPECT_EQ(c.walletAfter, intOr(before, "currentMoney", -1));
    for (int index = firstRegularFactory; index <= lastFactory; ++index)
        EXPECT_FALSE(after.contains(factoryAt(index).name + "levelpassed")) << index;
}

} // namespace

TEST(Campaign, TheAutopilotPlaysEveryFactoryInItsTargetTimeWithAndWithoutVideosThenStartsOver) {
    bw::test::TempDir data;
    const std::vector<std::string> modes = {"ready", "none"};
    std::vector<Campaign> runs(modes.size());
    std::vector<std::thread> players;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const fs::path folder = data.path() / modes[i];
        fs::create_directories(folder);
        players.emplace_back([&, i, folder] { runs[i] = playCampaign(folder, modes[i]); });
    }
    for (std::thread& t : players) t.join();
    for (std::size_t i = 0; i < modes.size(); ++i) {
        SCOPED_TRACE("--ads " + modes[i]);
        checkCampaign(runs[i]);
    }
}
