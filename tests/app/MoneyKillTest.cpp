// Money is never duplicated by a crash: the game killed (SIGKILL) at any moment of play leaves a store whose
// wallet plus purchases never exceed what the player had earned by then, and started again it brings back
// exactly what the store holds. The real program plays Factory2 with the autopilot from a wallet of 300
// (so that the first purchases are paid with money stored before them), is killed and restarted a dozen
// times on the way, and loses and regains focus now and then (which stores the wallet on its own).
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

#include <string>
#include <vector>

namespace {

using bw::test::intOr;
using Json = nlohmann::json;

constexpr int factoryBuildIndex = 2;
constexpr int startMoney = 300;

struct Zone {
    std::string path;
    int position = 0;
    int price = 0;
    bool completes = false;
};

struct Factory {
    std::string name;
    std::vector<Zone> zones; // the buy zones of the unlock sequence
};

Factory readFactory() {
    bw::platform::WorldConfig config;
    config.contentDir = bw::test::repoContentDir();
    bw::platform::World world(config);
    bw::platform::SceneLoader loader(world);
    bw::platform::SceneLoader::Result staged;
    std::string error;
    EXPECT_TRUE(loader.loadScene(world.scenePath(factoryBuildIndex), staged, error)) << error;
    Factory f{staged.name, {}};
    const bw::UnlockSequence sequence(staged.roots);
    if (const bw::LevelManger* level = sequence.levelManager()) {
        for (std::size_t i = 0; i < level->UnlockComponents.size(); ++i) {
            const bw::platform::GameObject* entry = level->UnlockComponents[i].get();
            const bw::BuyZone* zone = entry != nullptr ? entry->getComponent<bw::BuyZone>() : nullptr;
            if (zone != nullptr && !zone->isUnlockWorker)
                f.zones.push_back({entry->path(), static_cast<int>(i), zone->requiredNum_First, zone->UnlockFactory});
        }
    }
    for (bw::platform::GameObject* root : staged.roots)
        bw::platform::detail::WorldInternals::discardDetached(world, *root);
    return f;
}

// What the store holds: the wallet plus the price of every purchase it records (the zones before the stored
// index, and on the completing zone what was paid of it).
int storedTotal(const Factory& f, const Json& stored) {
    const int index = intOr(stored, f.name + "unlockindex", 0);
    const bool passed = intOr(stored, f.name + "levelpassed", 0) == 1;
    const int owed = intOr(stored, f.name + "newFacotoryKey", 0);
    int total = intOr(stored, "currentMoney", 0);
    for (const Zone& z : f.zones) {
        if (z.completes)
            total += passed ? z.price : (owed != 0 ? z.price - owed : 0);
        else if (z.position < index)
            total += z.price;
    }
    return total;
}

// What the running game holds the same way: its wallet, the zones bought, and what was paid into the rest.
int liveTotal(bw::test::ControlledGame& game, const Factory& f, const std::string& wallet, const std::string& level) {
    int total = game.get(wallet, "MoneyManager", "currentMoney").get<int>();
    const int index = game.get(level, "LevelManger", "unlockIndex").get<int>();
    const bool passed = game.get(level, "LevelManger", "isLevelPassed").get<bool>();
    for (const Zone& z : f.zones) {
        const bool bought =
            game.get(z.path, "BuyZone", "isFull") == true || (z.completes ? passed : z.position < index);
        total += bought ? z.price : z.price - game.get(z.path, "BuyZone", "requiredNum_First").get<int>();
    }
    return total;
}

} // namespace

TEST(MoneyKill, AKilledGameNeverStoresMoreThanWasEarnedAndResumesWithWhatItStored) {
    const Factory f = readFactory();
    ASSERT_GE(f.zones.size(), 2u);
    bw::test::TempDir data;
    {
        bw::platform::PrefsStore store;
        ASSERT_TRUE(store.open(data.path()).ok);
        store.setInt("buildLvIndex", factoryBuildIndex);
        store.setInt("currentMoney", startMoney);
    }
    const std::vector<std::string> args = {
        "--autopilot", "--seed", "1", "--data-dir", data.path().string(), "--content", bw::test::repoContentDir()};
    // Kills come at uneven distances, some just after a purchase, some in the middle of paying.
    const int framesBetweenKills[] = {200, 90, 400, 700, 250, 1300, 520, 2100, 1700, 3000, 2600, 4000};
    int earnedBound = startMoney; // the total the game held before its last kill
    bool passed = false;
    int kills = 0;
    for (const int frames : framesBetweenKills) {
        SCOPED_TRACE(testing::Message() << "after kill " << kills);
        bw::test::ControlledGame game(args, data.path() / "game.log");
        ASSERT_TRUE(game.started());
        // The boot scene loads the factory to resume.
        for (int i = 0; i < 20 && game.ask({{"op", "scene"}}).value("buildIndex", -1) != factoryBuildIndex; ++i)
            ASSERT_TRUE(game.step(1));
        ASSERT_TRUE(game.step(2)); // the factory's components start
        const std::string wallet = game.pathOf("MoneyManager"), level = game.pathOf("LevelManger");
        ASSERT_FALSE(wallet.empty());
        ASSERT_FALSE(level.empty());
        const int resumed = liveTotal(game, f, wallet, level);
        EXPECT_EQ(resumed, storedTotal(f, bw::test::storedValues(data.path())));
        EXPECT_LE(resumed, earnedBound);

        for (int done = 0; done < frames; done += 100) {
            ASSERT_TRUE(game.step(std::min(100, frames - done)));
            if (frames >= 2000 && done == 1000) { // now and then the wallet is stored on its own
                game.ask({{"op", "app"}, {"event", "blur"}});
                game.ask({{"op", "app"}, {"event", "focus"}});
            }
        }
        if (game.ask({{"op", "scene"}}).value("buildIndex", -1) != factoryBuildIndex) break; // won and gone on
        passed = game.get(level, "LevelManger", "isLevelPassed") == true;
        earnedBound = liveTotal(game, f, wallet, level);
        ASSERT_TRUE(game.killNow());
        ++kills;
        const Json stored = bw::test::storedValues(data.path());
        EXPECT_LE(storedTotal(f, stored), earnedBound) << "stored: " << stored.dump();
        if (passed) break;
    }
    EXPECT_GE(kills, 6);
}
