// No soft lock from any restart: every factory of the build list, restarted at every unlock index a player
// can leave it at (before anything is bought, and after each buy zone is paid), with an empty wallet, can
// still be played to its end. The real program starts normally (boot scene) on a data folder holding just
// those keys, and the autopilot plays it.
//
// The factories and their restart points come from the build list and each factory's unlock sequence, so a
// factory added or rebuilt is covered as soon as it is in the build list. The runs go in parallel. The
// sanitizer build, several times slower, checks each restart point up to the next zone paid (which covers
// every stretch of every factory once) instead of to the end.
#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "core/UnlockSequence.h"
#include "platform/GameObject.h"
#include "platform/PrefsStore.h"
#include "platform/SceneLoader.h"
#include "platform/World.h"
#include "platform/detail/WorldInternals.h"
#include "support/ControlledGame.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Json = nlohmann::json;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool toTheEnd = false;
#else
constexpr bool toTheEnd = true;
#endif

constexpr int framesPerCheck = 1200;   // 20 game seconds between looks at the level manager
constexpr int gameMinutesAllowed = 40; // far above every factory's playing time
constexpr int parallelRuns = 4;

struct Restart {
    int buildIndex = 0;
    std::string scene;
    int unlockIndex = 0;
    bool lastZone = false; // the completing zone is the one shown: "next zone paid" is the end
};

// Every factory of the build list (a scene with a non-empty unlock sequence) and the unlock indices a
// player can leave it at: 0, and for every zone of the sequence that moves it on, the furthest position
// among what it unlocks (where the level manager's index lands when it is paid).
std::vector<Restart> restartsOfTheBuildList() {
    bw::platform::WorldConfig config;
    config.contentDir = bw::test::repoContentDir();
    bw::platform::World world(config);
    std::vector<Restart> restarts;
    for (int buildIndex = 0; buildIndex < world.sceneCount(); ++buildIndex) {
        bw::platform::SceneLoader loader(world);
        bw::platform::SceneLoader::Result staged;
        std::string error;
        EXPECT_TRUE(loader.loadScene(world.scenePath(buildIndex), staged, error)) << error;
        const bw::UnlockSequence sequence(staged.roots);
        const bw::LevelManger* level = sequence.levelManager();
        if (level != nullptr && !level->UnlockComponents.empty()) {
            std::set<int> indices = {0};
            int completing = -1;
            for (const auto& entry : level->UnlockComponents) {
                const bw::BuyZone* zone = entry.get() != nullptr ? entry->getComponent<bw::BuyZone>() : nullptr;
                if (zone == nullptr || zone->isUnlockWorker) continue;
                if (zone->UnlockFactory) {
                    completing = sequence.positionOf(*entry.get());
                    continue;
                }
                int furthest = -1;
                for (const auto& unlocked : zone->UnlockObjs) {
                    if (unlocked.get() != nullptr) furthest = std::max(furthest, sequence.positionOf(*unlocked.get()));
                }
                if (furthest > 0) indices.insert(furthest);
            }
            for (int i : indices) restarts.push_back({buildIndex, staged.name, i, i == completing});
        }
        for (bw::platform::GameObject* root : staged.roots)
            bw::platform::detail::WorldInternals::discardDetached(world, *root);
    }
    return restarts;
}

// Plays one restart; "" when it got where it should, else what went wrong.
std::string play(const Restart& r, const std::filesystem::path& data) {
    {
        bw::platform::PrefsStore store;
        if (!store.open(data).ok) return "cannot write the data folder";
        store.setInt("buildLvIndex", r.buildIndex);
        store.setInt("currentMoney", 0);
        if (r.unlockIndex > 0) store.setInt(r.scene + "unlockindex", r.unlockIndex);
    }
    bw::test::ControlledGame game(
        {"--autopilot", "--seed", "1", "--data-dir", data.string(), "--content", bw::test::repoContentDir()},
        data / "game.log");
    if (!game.started()) return "the game did not start";
    std::string level;
    int frames = 0;
    const std::string passedKey = r.scene + "levelpassed", indexKey = r.scene + "unlockindex";
    for (; frames < gameMinutesAllowed * 3600; frames += level.empty() ? 30 : framesPerCheck) {
        if (!game.step(level.empty() ? 30 : framesPerCheck))
            return "the game ended after " + std::to_string(frames) + " frames";
        if (game.ask({{"op", "scene"}}).value("buildIndex", -1) != r.buildIndex) {
            if (level.empty()) continue;
            // Won and moved on (bonus panel, map): the store tells how far the factory got.
            const Json stored = game.prefs();
            if (bw::test::intOr(stored, passedKey, 0) == 1) break;
            return "left the factory unfinished (stored unlock index " +
                   std::to_string(bw::test::intOr(stored, indexKey, 0)) + ")";
        }
        if (level.empty()) {
            level = game.pathOf("LevelManger");
            if (level.empty()) continue;
            const Json index = game.get(level, "LevelManger", "unlockIndex");
            if (index != r.unlockIndex) return "the factory resumed at unlock index " + index.dump();
        }
        if (game.get(level, "LevelManger", "isLevelPassed") == true) break;
        if (!toTheEnd && game.get(level, "LevelManger", "unlockIndex").get<int>() > r.unlockIndex) break;
    }
    if (frames >= gameMinutesAllowed * 3600)
        return level.empty()
                   ? "the factory never loaded"
                   : "not finished in " + std::to_string(gameMinutesAllowed) + " game minutes (unlock index " +
                         game.get(level, "LevelManger", "unlockIndex").dump() + ")";
    return {};
}

} // namespace

TEST(RestartAnywhere, EveryFactoryOfTheBuildListCanBeFinishedFromEveryPointAPlayerCanLeaveItAt) {
    const std::vector<Restart> restarts = restartsOfTheBuildList();
    ASSERT_FALSE(restarts.empty());
    std::set<int> factories;
    for (const Restart& r : restarts) factories.insert(r.buildIndex);
    EXPECT_GE(factories.size(), 10u) << "the tutorial and factories 2 to 10";

    bw::test::TempDir data;
    std::atomic<std::size_t> next{0};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    std::vector<std::thread> workers;
    for (int w = 0; w < parallelRuns; ++w) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < restarts.size(); i = next++) {
                const Restart& r = restarts[i];
                const std::filesystem::path folder = data.path() / (r.scene + "-" + std::to_string(r.unlockIndex));
                std::filesystem::create_directories(folder);
                const std::string failure = play(r, folder);
                if (failure.empty()) continue;
                const std::string log = bw::test::readFile(folder / "game.log");
                const std::lock_guard lock(failuresLock);
                failures.push_back(r.scene + " restarted at unlock index " + std::to_string(r.unlockIndex) + ": " +
                                   failure + "\nend of its log:\n" +
                                   log.substr(log.size() > 1500 ? log.size() - 1500 : 0));
            }
        });
    }
    for (std::thread& t : workers) t.join();
    for (const std::string& f : failures) ADD_FAILURE() << f;
}
