// The game killed in the middle of a factory and started again on the same data folder resumes where its
// store says: the buy zone at the stored unlock index is the one shown, everything before it is restored,
// the wallet holds the stored money, and nothing is lost or counted twice.
//
// The real program plays Factory2 with the autopilot under the control channel. The kill (SIGKILL) comes
// while the game runs a long step, on the k-th change the game makes to its store file after the first
// buy zone was paid, so it lands at a moment the game chooses (often right inside a write), not at a frame
// boundary. Prices and the unlock sequence are read from the scene file, so retuning the factory does not
// change the test.
#include "platform/PrefsStore.h"
#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr int factoryBuildIndex = 2;

// The parts of the factory's scene file the restore is checked against.
struct SceneObject {
    bool active = true;
    std::vector<std::string> components;
    Json buyZone; // the BuyZone component's settings, or null
    bool has(const std::string& type) const {
        return std::find(components.begin(), components.end(), type) != components.end();
    }
};

struct FactoryScene {
    std::string name;
    std::vector<std::string> sequence; // UnlockComponents, as object paths ("" for an empty entry)
    std::string firstMoney;
    std::map<std::string, SceneObject> objects;
};

void collect(const Json& object, const std::string& parentPath, FactoryScene& scene) {
    const std::string path = parentPath + "/" + object.value("name", "");
    SceneObject& o = scene.objects[path];
    o.active = object.value("active", true);
    for (const Json& c : object.value("components", Json::array())) {
        const std::string type = c.value("type", "");
        o.components.push_back(type);
        if (type == "BuyZone") o.buyZone = c;
        if (type == "LevelManger") {
            for (const Json& entry : c.value("UnlockComponents", Json::array()))
                scene.sequence.push_back(entry.is_string() ? entry.get<std::string>() : "");
            if (c.contains("firstMoney") && c["firstMoney"].is_string()) scene.firstMoney = c["firstMoney"];
        }
    }
    for (const Json& child : object.value("children", Json::array())) collect(child, path, scene);
}

FactoryScene readFactory(int buildIndex) {
    const fs::path content = bw::test::repoContentDir();
    std::ifstream buildFile(content / "build.json");
    const Json build = Json::parse(buildFile);
    std::ifstream sceneFile(content / build["scenes"][static_cast<std::size_t>(buildIndex)].get<std::string>());
    const Json file = Json::parse(sceneFile);
    FactoryScene scene;
    scene.name = file.value("name", "");
    for (const Json& object : file["objects"]) collect(object, "", scene);
    return scene;
}

// The game under the control channel, playing the factory with the autopilot; its log goes to a file.
class Game : public bw::test::ControlledGame {
public:
    Game(const fs::path& data, const fs::path& logFile)
        : ControlledGame({"--autopilot", "--seed", "1", "--scene", std::to_string(factoryBuildIndex), "--data-dir",
                          data.string(), "--content", bw::test::repoContentDir()},
                         logFile) {}
};

using bw::test::intOr;

// The stored keys as the file holds them, read the way the game reads them at start.
Json storedValues(const fs::path& data) {
    bw::platform::PrefsStore store;
    const bw::platform::PrefsOpenResult opened = store.open(data);
    EXPECT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(opened.movedTo.empty()) << opened.notice;
    return store.all();
}

std::string pathOf(Game& game, const std::string& type) {
    return game.pathOf(type);
}

} // namespace

TEST(Resume, KilledInTheMiddleOfAFactoryResumesWhereTheStoreSays) {
    const FactoryScene scene = readFactory(factoryBuildIndex);
    ASSERT_FALSE(scene.sequence.empty()) << "the factory has no unlock sequence";
    const std::string unlockKey = scene.name + "unlockindex";
    int lastBuyZone = -1;
    for (std::size_t i = 0; i < scene.sequence.size(); ++i) {
        const auto it = scene.objects.find(scene.sequence[i]);
        if (it != scene.objects.end() && it->second.has("BuyZone")) lastBuyZone = static_cast<int>(i);
    }

    // The k-th change to the store file after the first buy zone was paid; the store's write of the next
    // unlocks is among the first.
    for (const int changesBeforeKill : {1, 2, 5}) {
        SCOPED_TRACE(testing::Message() << "killed at the store file's change " << changesBeforeKill);
        bw::test::TempDir data, logs;

        // First run: play until the first buy zone is paid, letting the game lose and regain focus every
        // ten game seconds, so that the wallet is stored now and then.
        Json storedBeforeKill;
        {
            Game game(data.path(), logs.path() / "first.log");
            ASSERT_TRUE(game.started());
            const std::string wallet = pathOf(game, "MoneyManager");
            ASSERT_FALSE(wallet.empty()) << "no wallet in " << scene.name;
            for (int chunk = 0;; ++chunk) {
                ASSERT_LT(chunk, 180) << "the first buy zone was not paid in 30 game minutes";
                ASSERT_TRUE(game.ask({{"op", "step"}, {"frames", 600}}).value("ok", false));
                game.ask({{"op", "app"}, {"event", "blur"}});
                game.ask({{"op", "app"}, {"event", "focus"}});
                if (intOr(game.prefs(), unlockKey, 0) > 0) break;
            }

            // Watch the store's files, start a long step and kill the game on the k-th change.
            const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(::inotify_add_watch(watch, data.path().c_str(), IN_MODIFY | IN_CREATE), 0);
            int changes = 0, steps = 0;
            const Json longStep = {{"op", "step"}, {"frames", 3600}};
            game.send(longStep);
            while (changes < changesBeforeKill && steps < 20) {
                pollfd fds[2] = {{watch, POLLIN, 0}, {game.replyFd(), POLLIN, 0}};
                ASSERT_GT(::poll(fds, 2, -1), 0);
                if (fds[0].revents & POLLIN) {
                    alignas(inotify_event) char events[4096];
                    const ssize_t n = ::read(watch, events, sizeof events);
                    for (ssize_t at = 0; at < n;) {
                        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                        if (e->len > 0 && std::strncmp(e->name, bw::platform::PrefsStore::fileName,
                                                       std::strlen(bw::platform::PrefsStore::fileName)) == 0)
                            ++changes;
                        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    }
                } else if (fds[1].revents & (POLLIN | POLLHUP)) {
                    // The step ended without enough changes (a quiet stretch of play): run another.
                    ASSERT_TRUE(game.reply().value("ok", false)) << "the game ended during the long step";
                    ++steps;
                    game.send(longStep);
                }
            }
            ASSERT_TRUE(game.killNow());
            ::close(watch);
            storedBeforeKill = storedValues(data.path());
        }

        // What the store says: the unlock index points at a buy zone (or is 0). The money stored is checked
        // against what was earned in MoneyKillTest.
        const int unlockIndex = intOr(storedBeforeKill, unlockKey, 0);
        ASSERT_LT(unlockIndex, static_cast<int>(scene.sequence.size()));
        SCOPED_TRACE(testing::Message() << "stored: " << storedBeforeKill.dump());
        const bool passed = intOr(storedBeforeKill, scene.name + "levelpassed", 0) == 1;

        Game game(data.path(), logs.path() / "second.log");
        ASSERT_TRUE(game.started());
        ASSERT_TRUE(game.ask({{"op", "step"}, {"frames", 1}}).value("ok", false));
        EXPECT_EQ(game.ask({{"op", "scene"}})["buildIndex"], factoryBuildIndex);
        const std::string wallet = pathOf(game, "MoneyManager");
        const std::string level = pathOf(game, "LevelManger");
        ASSERT_FALSE(level.empty());
        EXPECT_EQ(game.get(level, "LevelManger", "unlockIndex"), unlockIndex);
        EXPECT_EQ(game.get(level, "LevelManger", "isLevelPassed"), passed);
        EXPECT_EQ(game.get(wallet, "MoneyManager", "currentMoney"), intOr(storedBeforeKill, "currentMoney", 0));
        if (!scene.firstMoney.empty()) {
            EXPECT_EQ(game.active(scene.firstMoney), unlockIndex == 0 && !passed);
        }

        // Each entry of the sequence: before and at the unlock index as the restore rule says, after it as
        // the scene made it. Exactly one buy zone shows, at the index, in an unfinished factory.
        int buyZonesShown = 0;
        for (int i = 0; i < static_cast<int>(scene.sequence.size()); ++i) {
            const std::string& path = scene.sequence[static_cast<std::size_t>(i)];
            const auto it = scene.objects.find(path);
            if (path.empty() || it == scene.objects.end()) continue;
            const SceneObject& o = it->second;
            SCOPED_TRACE(testing::Message() << "entry " << i << " " << path);
            const std::optional<bool> shown = game.active(path);
            ASSERT_TRUE(shown.has_value());
            if (o.has("BuyZone") && *shown) ++buyZonesShown;
            if (i > unlockIndex && !passed) {
                EXPECT_EQ(*shown, o.active);
            } else if (o.has("BuyZone")) {
                EXPECT_EQ(*shown, !passed && i == unlockIndex);
                if (*shown) {
                    // A zone restarts at its scene price; the completing zone at what was still owed on it.
                    const int owed = intOr(storedBeforeKill, scene.name + "newFacotoryKey", 0);
                    const bool completing = o.buyZone.value("UnlockFactory", false);
                    EXPECT_EQ(game.get(path, "BuyZone", "requiredNum_First"),
                              completing && owed != 0 ? owed : o.buyZone.value("requiredNum_First", -1));
                }
            } else if (o.has("MachineController")) {
                EXPECT_TRUE(*shown);
                EXPECT_EQ(game.get(path, "MachineController", "hasInitalFinishProduct"), true);
            } else if (o.has("Secretary") || o.has("TruckControl") || o.has("Trash") || o.has("RVUnlockHelper") ||
                       o.has("WorkerAI") || o.has("UpgradeChecker")) {
                EXPECT_TRUE(*shown);
            }
        }
        EXPECT_EQ(buyZonesShown, passed ? 0 : 1);

        // The start counted once more; an unfinished factory's play time goes on from the stored one.
        const Json restarted = game.prefs();
        EXPECT_EQ(intOr(restarted, "attempt", 0), intOr(storedBeforeKill, "attempt", 0) + 1);
        EXPECT_EQ(intOr(restarted, "buildLvIndex", 0), factoryBuildIndex);
        if (!passed) {
            const int playSecond = game.get(level, "LevelManger", "currentPlaySecond").get<int>();
            const int storedSecond = intOr(storedBeforeKill, scene.name + "durationKey", 0);
            EXPECT_GE(playSecond, storedSecond);
            EXPECT_LE(playSecond, storedSecond + 1);
        }

        // And the factory plays on from there: the autopilot pays the zone shown.
        if (!passed && unlockIndex < lastBuyZone) {
            bool movedOn = false;
            for (int chunk = 0; chunk < 120 && !movedOn; ++chunk) {
                ASSERT_TRUE(game.ask({{"op", "step"}, {"frames", 600}}).value("ok", false));
                movedOn = game.get(level, "LevelManger", "unlockIndex").get<int>() > unlockIndex;
            }
            EXPECT_TRUE(movedOn) << "the restored factory did not unlock further in 20 game minutes";
        }
        EXPECT_EQ(game.quit(), 0);
    }
}
