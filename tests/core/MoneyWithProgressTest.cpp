// The wallet reaches the store together with every change of progress, whenever the scene is left and on
// quit, so that what a restart finds (wallet plus what was bought) is what the player had: a purchase never
// comes back with the money it cost, and money paid into a zone that a restart shows at full price again is
// not lost.
#include "CoreFixture.h"

#include "core/BuyZone.h"
#include "core/DataManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "platform/World.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>

using namespace bw;

namespace {

// 0 Zone1 (50) unlocks 1 Machine and 2 Finish (completes the factory, 100).
const char* factoryObjects = R"([
    {"name": "Flow", "tag": "GameManager", "components": [{"type": "MoneyManager"}]},
    {"name": "Player", "tag": "Player"},
    {"name": "Zone1", "components": [{"type": "BuyZone", "requiredNum_First": 50,
                                      "UnlockObjs": ["/Machine", "/Finish"]}]},
    {"name": "Machine", "active": false},
    {"name": "Finish", "active": false, "components": [{"type": "BuyZone", "requiredNum_First": 100, "UnlockFactory": true}]},
    {"name": "Level", "components": [{"type": "LevelManger", "UnlockComponents": ["/Zone1", "/Machine", "/Finish"]}]}
])";

class MoneyWithProgress : public test::CoreFixture {
protected:
    static constexpr int factory = 3;
    static constexpr int map = 11;

    void SetUp() override {
        CoreFixture::SetUp();
        writeScene(factory, factoryObjects);
        writeScene(map, R"([{"name": "Map", "components": [{"type": "MapManager"}]}])");
        loadNow(0);
        startScene();
        loadNow(factory);
        startScene();
    }
    MoneyManager& wallet() { return *world().findObjectOfType<MoneyManager>(); }
    BuyZone& zone(const std::string& path) { return *object(path).getComponent<BuyZone>(); }
    LevelManger& level() { return *world().findObjectOfType<LevelManger>(); }
    // Stands in `path` until the zone is paid or the wallet is empty.
    void payInto(const std::string& path) {
        zone(path).PlayerEntered();
        for (int frame = 0; frame < 600 && !zone(path).isFull && wallet().currentMoney > 0; ++frame) stepFrames(1);
    }
};

} // namespace

TEST_F(MoneyWithProgress, EveryProgressWriteAndEveryLeavingStoresTheWalletAsARestartMustFindIt) {
    struct Case {
        const char* what;
        int startMoney;
        std::function<void()> play;
        int storedMoney; // "currentMoney" afterwards; -1: the wallet's amount at the end
        int storedIndex; // "Factory3unlockindex" (0: absent)
        int storedOwed;  // "Factory3newFacotoryKey" (0: absent); -1: what the completing zone still asks at the end
    };
    const Case cases[] = {
        {"a paid zone", 80, [this] { payInto("/Zone1"); }, 30, 2, 0},
        {"the completing zone runs the wallet dry", 90,
         [this] {
             payInto("/Zone1");
             payInto("/Finish");
         },
         0, 2, 60},
        {"quit while paying the completing zone", 200,
         [this] {
             payInto("/Zone1");
             zone("/Finish").PlayerEntered();
             stepFrames(61 + 20); // the contact second, then 20 frames at 1
             world().sendApplicationQuit();
         },
         -1, 2, -1},
        // A zone that is not finished restarts at its scene price, so what was paid into it is given back.
        {"quit after paying part of a zone", 20,
         [this] {
             payInto("/Zone1");
             world().sendApplicationQuit();
         },
         20, 0, 0},
        {"an upgrade bought", 70,
         [this] {
             wallet().ReduceMoney(30);
             level().SetUpgradeStatus(UpgradeType::Player_Speed, 1, true);
         },
         40, 0, 0},
        {"the factory left for the map", 70,
         [this] {
             wallet().AddMoney(5);
             loadNow(map);
         },
         75, 0, 0},
        {"the map left for the next factory", 70,
         [this] {
             loadNow(map);
             startScene();
             DataManager::instance->currentMoney = 33; // as a reward paid there would leave it
             loadNow(factory);
         },
         33, 0, 0},
        {"quit in a scene without a wallet", 70,
         [this] {
             loadNow(map);
             DataManager::instance->currentMoney = 12; // as a reward paid there would leave it
             world().sendApplicationQuit();
         },
         12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadNow(map); // the last case's factory is left (storing what leaving stores) before the store is wiped
        prefs_.deleteAll();
        DataManager::instance->currentMoney = c.startMoney;
        loadNow(factory);
        startScene();
        ASSERT_EQ(wallet().currentMoney, c.startMoney);
        c.play();
        if (c.storedOwed == -1) {
            const int owed = zone("/Finish").requiredNum_First;
            EXPECT_GT(owed, 0);
            EXPECT_LT(owed, 100); // paying had begun
            EXPECT_EQ(prefs_.getInt("Factory3newFacotoryKey", 0), owed);
            EXPECT_EQ(prefs_.getInt("currentMoney", -1), wallet().currentMoney);
            EXPECT_EQ(wallet().currentMoney + 50 + (100 - owed), 200);
        } else {
            EXPECT_EQ(prefs_.getInt("currentMoney", -1), c.storedMoney);
            EXPECT_EQ(prefs_.getInt("Factory3newFacotoryKey", 0), c.storedOwed);
        }
        EXPECT_EQ(prefs_.getInt("Factory3unlockindex", 0), c.storedIndex);
    }
}

// A factory left with a zone part-paid (for the map, or another factory) finds the zone at its scene price
// when it comes back, so the part paid goes back into the wallet, in memory as in the store; the completing
// zone keeps what is still owed instead. Which object the scene file holds first does not matter.
TEST_F(MoneyWithProgress, AFactoryLeftWithAZonePartPaidKeepsEveryCoin) {
    nlohmann::json reversed = nlohmann::json::parse(factoryObjects);
    std::reverse(reversed.begin(), reversed.end());
    for (const bool walletFirst : {true, false}) {
        SCOPED_TRACE(walletFirst ? "the wallet first in the file" : "the wallet last in the file");
        writeScene(factory, walletFirst ? std::string(factoryObjects) : reversed.dump());
        loadNow(map);
        prefs_.deleteAll();
        DataManager::instance->currentMoney = 20;
        loadNow(factory);
        startScene();
        payInto("/Zone1");
        ASSERT_EQ(wallet().currentMoney, 0);
        loadNow(map);
        startScene();
        EXPECT_EQ(prefs_.getInt("currentMoney", -1), 20);
        EXPECT_EQ(DataManager::instance->currentMoney, 20);
        loadNow(factory);
        startScene();
        EXPECT_EQ(wallet().currentMoney, 20);
        EXPECT_EQ(zone("/Zone1").requiredNum_First, 50);

        // The completing zone, left while paying.
        DataManager::instance->currentMoney = wallet().currentMoney = 200;
        payInto("/Zone1");
        zone("/Finish").PlayerEntered();
        stepFrames(61 + 20);
        const int owed = zone("/Finish").requiredNum_First, left = wallet().currentMoney;
        ASSERT_LT(owed, 100);
        loadNow(map);
        EXPECT_EQ(prefs_.getInt("Factory3newFacotoryKey", 0), owed);
        EXPECT_EQ(prefs_.getInt("currentMoney", -1), left);
        EXPECT_EQ(DataManager::instance->currentMoney, left);
    }
}

TEST_F(MoneyWithProgress, TheStartingPileIsNotLaidOutAgainOnceTaken) {
    writeScene(factory, R"([
        {"name": "Flow", "tag": "GameManager", "components": [{"type": "MoneyManager"}]},
        {"name": "Player", "tag": "Player"},
        {"name": "FirstMoney", "components": [{"type": "MoneyZone", "initalAmount": 40}]},
        {"name": "Zone1", "components": [{"type": "BuyZone", "requiredNum_First": 40, "UnlockFactory": true}]},
        {"name": "Level", "components": [{"type": "LevelManger", "UnlockComponents": ["/Zone1"],
                                          "firstMoney": "/FirstMoney"}]}
    ])");
    loadNow(factory);
    startScene();
    ASSERT_TRUE(active("/FirstMoney"));
    partner<MoneyZone>("/FirstMoney").CollectMoney();
    EXPECT_EQ(wallet().currentMoney, 40);
    EXPECT_EQ(prefs_.getInt("currentMoney", -1), 40); // in the same write as the pile's flag
    loadNow(factory);
    startScene();
    EXPECT_FALSE(active("/FirstMoney"));
    EXPECT_EQ(wallet().currentMoney, 40);

    // Spent on something that is not progress (equipment, say): the pile comes back, or the factory could
    // not be started at all.
    wallet().ReduceMoney(30);
    loadNow(factory);
    startScene();
    EXPECT_TRUE(active("/FirstMoney"));
}
