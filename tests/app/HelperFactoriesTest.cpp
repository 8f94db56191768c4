// The chair factory (Factory4: the secretary hires a worker and a cashier, the trash bin) and the Christmas
// workshop (Factory5: the upgrade spot, a worker) as the shipped game plays them, through the real program
// with the autopilot: both in a row after the tool works from an empty data folder, each within its play
// time; the hired helpers' worth in sales; and a game killed right after a hire, started again, with the
// hire and the wallet as they were stored.

#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/PrefsStore.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {

using bw::test::intOr;
using bw::test::readFile;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int toolWorks = 3, chairFactory = 4, xmasWorkshop = 5;

std::vector<std::string> autopilotArgs(const fs::path& data, const fs::path& log) {
    return {"--headless",
            "--autopilot",
            "--quiet",
            "--seed",
            "1",
            "--autopilot-log",
            log.string(),
            "--data-dir",
            data.string(),
            "--content",
            bw::test::repoContentDir()};
}

// The figures of a "level passed" (or, when `line` is "run ended", the run's end) line of `scene`.
struct Figures {
    bool found = false;
    double gameSeconds = 0.0;
    long long sold = 0;
};

Figures figuresOf(const std::string& log, const std::string& line, const std::string& scene) {
    const std::regex pattern(line + ": " + scene + ": ([0-9.]+) game s, .* sold ([0-9]+), ");
    std::smatch m;
    Figures f;
    if (!std::regex_search(log, m, pattern)) return f;
    f.found = true;
    f.gameSeconds = std::stod(m[1].str());
    f.sold = std::stoll(m[2].str());
    return f;
}

// Where a factory's unlock sequence holds `entry` (its position is the stored index once it is next).
int sequencePosition(int buildIndex, const std::string& entry) {
    const fs::path content = bw::test::repoContentDir();
    std::ifstream buildList(content / "build.json");
    const Json scenes = Json::parse(buildList)["scenes"];
    std::ifstream sceneFile(content / scenes.at(static_cast<std::size_t>(buildIndex)).get<std::string>());
    const Json scene = Json::parse(sceneFile);
    for (const Json& object : scene["objects"])
        for (const Json& c : object.value("components", Json::array()))
            if (c.value("type", "") == "LevelManger") {
                const Json& list = c["UnlockComponents"];
                for (std::size_t i = 0; i < list.size(); ++i)
                    if (list[i] == entry) return static_cast<int>(i);
            }
    return -1;
}

} // namespace

// A returning player's path: the tool works, then the chair factory, then the Christmas workshop, each won
// and left through the bonus panel and the map. Each new factory is played in 10 to 14 game minutes (a
// person's first play takes about half as long again), with its new mechanics used on the way.
TEST(HelperFactories, AfterTheToolWorksTheAutopilotWinsTheChairFactoryThenTheXmasWorkshopInTheirPlayTimes) {
    bw::test::TempDir data;
    const fs::path log = data.path() / "autopilot.log";
    std::vector<std::string> args = autopilotArgs(data.path(), log);
    for (const char* a : {"--until-passed-count", "3", "--frames", "216000", "--scene"}) args.emplace_back(a);
    args.push_back(std::to_string(toolWorks));
    const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string decisions = readFile(log);
    ASSERT_TRUE(figuresOf(decisions, "level passed", "Factory3").found) << decisions.substr(decisions.size() - 2000);

    const std::size_t chairsFrom = decisions.find("level passed: Factory3:");
    const std::size_t xmasFrom = decisions.find("level passed: Factory4:");
    ASSERT_NE(xmasFrom, std::string::npos) << decisions.substr(decisions.size() - 2000);
    const std::string chairs = decisions.substr(chairsFrom, xmasFrom - chairsFrom);
    const std::string xmas = decisions.substr(xmasFrom);
    for (const char* scene : {"Factory4", "Factory5"}) {
        SCOPED_TRACE(scene);
        const Figures f = figuresOf(decisions, "level passed", scene);
        ASSERT_TRUE(f.found) << decisions.substr(decisions.size() - 2000);
        EXPECT_GE(f.gameSeconds, 600.0);
        EXPECT_LE(f.gameSeconds, 840.0);
    }
    // The chair factory's helpers come from the secretary (both offers paid), the bin takes what is not
    // wanted; the workshop's upgrade spot is visited.
    EXPECT_NE(chairs.find("pay-secretary /SecretaryDesk"), std::string::npos);
    EXPECT_NE(chairs.find("empty-into-trash /Trash"), std::string::npos);
    EXPECT_NE(xmas.find("visit-upgrade-spot /UpgradeSpot"), std::string::npos);

    const Json stored = bw::test::storedValues(data.path());
    EXPECT_EQ(intOr(stored, "Factory4levelpassed", 0), 1);
    EXPECT_EQ(intOr(stored, "Factory5levelpassed", 0), 1);
    EXPECT_EQ(intOr(stored, "Factory4secretaryKey", 0), 2) << "the worker and the cashier hired";
    EXPECT_GT(intOr(stored, "playSpeedKey", 0) + intOr(stored, "playCapacityKey", 0) +
                  intOr(stored, "helperSpeedKey", 0) + intOr(stored, "helperCapacityKey", 0),
              0)
        << "an upgrade bought at the workshop's spot";
}

// The chair factory from the same point on (both shops open, nothing more to buy at the desk) to its win or
// for ten game minutes, played twice by an autopilot that hires nobody: once with the worker and the cashier
// already hired, once without. The counters' takings per game minute show the helpers' work.
TEST(HelperFactories, AHiredWorkerAndCashierRaiseTheChairFactorysSalesPerMinute) {
    const int index = sequencePosition(chairFactory, "/Zone6");
    ASSERT_GT(index, sequencePosition(chairFactory, "/Shop2"));
    bw::test::TempDir data;
    double perMinute[2] = {0.0, 0.0};
    for (int hired : {0, 1}) {
        SCOPED_TRACE(hired ? "helpers hired" : "no helpers");
        const fs::path folder = data.path() / (hired ? "hired" : "alone");
        fs::create_directories(folder);
        {
            bw::platform::PrefsStore store;
            ASSERT_TRUE(store.open(folder).ok);
            store.setInt("buildLvIndex", chairFactory);
            store.setInt("currentMoney", 0);
            store.setInt("Factory4unlockindex", index);
            if (hired) store.setInt("Factory4secretaryKey", 2);
        }
        const fs::path log = folder / "autopilot.log";
        std::vector<std::string> args = autopilotArgs(folder, log);
        // Until the win, or ten game minutes at most (the figures of the run's end).
        for (const char* a : {"--autopilot-no-hires", "--until-passed", "--frames", "36000"}) args.emplace_back(a);
        const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Figures f = figuresOf(readFile(log), "level passed", "Factory4");
        if (!f.found) f = figuresOf(readFile(log), "run ended", "Factory4");
        ASSERT_TRUE(f.found) << readFile(log);
        ASSERT_GT(f.gameSeconds, 60.0);
        perMinute[hired] = static_cast<double>(f.sold) / (f.gameSeconds / 60.0);
    }
    std::printf("chair factory from its second shop on: %.0f sold a game minute alone, %.0f with the worker "
                "and the cashier\n",
                perMinute[0], perMinute[1]);
    EXPECT_GT(perMinute[0], 0.0);
    EXPECT_GE(perMinute[1], perMinute[0] * 1.25) << "at least a quarter more with the helpers";
}

// Killed (SIGKILL) at once after the secretary's first hire was paid, the game started again resumes the
// chair factory with the worker at work and the wallet and the offer as the store held them at the kill.
TEST(HelperFactories, KilledRightAfterAHireTheRestartedGameHasTheHireAndTheWalletAsStored) {
    bw::test::TempDir data;
    Json atKill;
    {
        bw::test::ControlledGame game({"--autopilot", "--seed", "1", "--scene", std::to_string(chairFactory),
                                       "--data-dir", data.path().string(), "--content", bw::test::repoContentDir()},
                                      data.path() / "first.log");
        ASSERT_TRUE(game.started());
        for (int frames = 0; frames < 20 * 3600; frames += 30) {
            ASSERT_TRUE(game.step(30));
            atKill = bw::test::storedValues(data.path());
            if (intOr(atKill, "Factory4secretaryKey", 0) >= 1) break;
        }
        ASSERT_GE(intOr(atKill, "Factory4secretaryKey", 0), 1) << "no hire in 20 game minutes";
        ASSERT_TRUE(game.killNow());
    }
    const Json stored = bw::test::storedValues(data.path());
    EXPECT_EQ(stored, atKill) << "nothing written after the kill";

    bw::test::ControlledGame game({"--data-dir", data.path().string(), "--content", bw::test::repoContentDir()},
                                  data.path() / "second.log");
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.step(120));
    EXPECT_EQ(game.ask({{"op", "scene"}}).value("buildIndex", -1), chairFactory);
    EXPECT_EQ(game.get("/GameManager", "MoneyManager", "currentMoney"), intOr(stored, "currentMoney", -1));
    EXPECT_EQ(game.get("/SecretaryDesk", "Secretary", "currentOfferIndex"), intOr(stored, "Factory4secretaryKey", -1));
    EXPECT_EQ(game.active("/Worker"), true);
    EXPECT_EQ(game.active("/Cashier"), intOr(stored, "Factory4secretaryKey", 0) >= 2);
    // The worker goes on working: it picks a machine input to feed or a stack to fetch from.
    bool working = false;
    for (int i = 0; i < 20 && !working; ++i) {
        ASSERT_TRUE(game.step(30));
        working = game.get("/Worker", "WorkerAI", "selectedReceiver") != nullptr ||
                  game.get("/Worker", "WorkerAI", "isWalking") == true;
    }
    EXPECT_TRUE(working);
}
