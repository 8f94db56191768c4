// The whole first session of a new player, played by the autopilot through the real program: from an empty
// data folder the boot scene opens the tutorial factory, the autopilot completes it, picks the free bonus
// and skips the video on the bonus panel, presses the map scene's go button, and completes the first
// regular factory. The store is looked at as each scene is entered and where the run stops; the analytics
// file holds the progression of both factories.

#include "support/Process.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using bw::test::readFile;

using Json = nlohmann::json;

constexpr int tutorialIndex = 1;
constexpr int firstFactoryIndex = 2;
constexpr int mapIndex = 11;
constexpr int chunkFrames = 120;  // the store is looked at every 2 game seconds
constexpr int budgetChunks = 500; // 1000 game seconds for the whole session; the run stops well before

Json readJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return Json::parse(in);
}

// The scene file at `index` of the game's build list.
Json sceneAt(int index) {
    const std::filesystem::path content = bw::test::repoContentDir();
    const Json scenes = readJson(content / "build.json")["scenes"];
    return readJson(content / scenes.at(static_cast<std::size_t>(index)).get<std::string>());
}

// The position of the last object of the scene's unlock sequence (where "unlockindex" ends).
int lastUnlockPosition(const Json& scene) {
    for (const Json& object : scene["objects"])
        for (const Json& component : object.value("components", Json::array()))
            if (component.value("type", "") == "LevelManger")
                return static_cast<int>(component["UnlockComponents"].size()) - 1;
    return -1;
}

struct Look {
    int buildIndex = -1;
    Json prefs; // every stored key and value
};

TEST(FirstBootToFirstFactory, TheAutopilotPlaysFromAnEmptyDataFolderThroughTheTutorialTheMapAndTheFirstFactory) {
    bw::test::TempDir data;
    const std::filesystem::path log = data.path() / "autopilot.log";
    std::string requests;
    for (int i = 0; i < budgetChunks; ++i)
        requests += Json{{"op", "step"}, {"frames", chunkFrames}}.dump() + "\n{\"op\":\"scene\"}\n{\"op\":\"prefs\"}\n";
    // Where the run stopped: the wallet, then the store once the game is paused (the wallet stores then).
    requests +=
        Json{{"op", "get"}, {"object", "/GameManager"}, {"component", "MoneyManager"}, {"field", "currentMoney"}}
            .dump() +
        "\n" + Json{{"op", "app"}, {"event", "pause"}}.dump() + "\n{\"op\":\"prefs\"}\n";
    const std::vector<std::string> args = {"--headless",
                                           "--control",
                                           "--autopilot",
                                           "--until-passed-count",
                                           "2",
                                           "--seed",
                                           "7",
                                           "--autopilot-log",
                                           log.string(),
                                           "--data-dir",
                                           data.path().string(),
                                           "--content",
                                           bw::test::repoContentDir()};
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args, requests);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> replies = bw::test::lines(run.out);
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(3 * budgetChunks + 3)) << run.err;
    const std::string decisions = readFile(log);

    // The first look at each scene entered, in the order entered.
    std::vector<Look> entered;
    for (int i = 0; i < budgetChunks; ++i) {
        const Json scene = Json::parse(replies[static_cast<std::size_t>(3 * i + 1)]);
        const int index = scene.value("buildIndex", -1);
        if (entered.empty() || entered.back().buildIndex != index)
            entered.push_back({index, Json::parse(replies[static_cast<std::size_t>(3 * i + 2)])["values"]});
    }
    ASSERT_EQ(entered.size(), 3u) << decisions;
    ASSERT_EQ(entered[0].buildIndex, tutorialIndex);
    ASSERT_EQ(entered[1].buildIndex, mapIndex);
    ASSERT_EQ(entered[2].buildIndex, firstFactoryIndex);
    ASSERT_NE(decisions.find("level passed: Factory2"), std::string::npos) << decisions;

    const std::string tutorial = sceneAt(tutorialIndex)["name"].get<std::string>();
    const std::string factory = sceneAt(firstFactoryIndex)["name"].get<std::string>();
    {
        SCOPED_TRACE("the tutorial factory, entered from the boot scene");
        const Json& p = entered[0].prefs;
        EXPECT_EQ(p["buildLvIndex"], tutorialIndex);
        EXPECT_EQ(p["attempt"], 1);
        EXPECT_FALSE(p.contains(tutorial + "levelpassed"));
    }
    {
        SCOPED_TRACE("the map scene, after the tutorial's win and bonus panel");
        const Json& p = entered[1].prefs;
        EXPECT_EQ(p[tutorial + "levelpassed"], 1);
        EXPECT_EQ(p[tutorial + "unlockindex"], lastUnlockPosition(sceneAt(tutorialIndex)));
        EXPECT_EQ(p["buildLvIndex"], firstFactoryIndex);
        EXPECT_EQ(p["attempt"], 0);
        EXPECT_EQ(p["unlock_1"], 1);
        EXPECT_EQ(p["justPassedLv"], tutorialIndex);
        // The free bonus (the left option of the tutorial's panel, player speed) is stored, to be announced.
        EXPECT_EQ(p["playSpeedKey"], 1);
        EXPECT_EQ(p["bonusplayerspeed"], 1);
    }
    {
        SCOPED_TRACE("the first factory, entered from the map's go button");
        const Json& p = entered[2].prefs;
        EXPECT_EQ(p["buildLvIndex"], firstFactoryIndex);
        EXPECT_EQ(p["attempt"], 1);
        EXPECT_FALSE(p.contains("bonusplayerspeed")); // announced at the start
        EXPECT_EQ(p["playSpeedKey"], 1);
        EXPECT_FALSE(p.contains(factory + "levelpassed"));
    }
    {
        SCOPED_TRACE("where the run stopped: the first factory completed");
        const int wallet = Json::parse(replies[replies.size() - 3])["value"].get<int>();
        const Json p = Json::parse(replies.back())["values"];
        EXPECT_EQ(p[factory + "levelpassed"], 1);
        EXPECT_EQ(p[factory + "unlockindex"], lastUnlockPosition(sceneAt(firstFactoryIndex)));
        EXPECT_EQ(p["buildLvIndex"], firstFactoryIndex + 1);
        EXPECT_EQ(p["attempt"], 0);
        EXPECT_EQ(p["unlock_2"], 1);
        EXPECT_EQ(p["justPassedLv"], firstFactoryIndex);
        EXPECT_EQ(p["currentMoney"], wallet);
        EXPECT_GE(wallet, 0);
        EXPECT_EQ(p[tutorial + "levelpassed"], 1);
        EXPECT_EQ(p["unlock_1"], 1);
    }

    // Both panels were passed through their screen buttons, in the order a person presses them.
    std::size_t at = 0;
    for (const char* press : {"(FreeBonusPicked)", "(SkipRV)", "(GoNextLevel)"}) {
        SCOPED_TRACE(press);
        const std::size_t found = decisions.find(press, at);
        ASSERT_NE(found, std::string::npos) << decisions;
        at = found;
    }

    std::vector<Json> events;
    std::ifstream analytics(data.path() / "analytics.jsonl");
    for (std::string line; std::getline(analytics, line);) events.push_back(Json::parse(line));
    const std::vector<Json> expected = {
        {{"kind", "init"}},
        {{"kind", "progression"}, {"status", "start"}, {"name", tutorial}},
        {{"kind", "progression"}, {"status", "complete"}, {"name", tutorial}},
        {{"kind", "progression"}, {"status", "start"}, {"name", factory}},
        {{"kind", "progression"}, {"status", "complete"}, {"name", factory}},
    };
    EXPECT_EQ(events, expected);
}

} // namespace
