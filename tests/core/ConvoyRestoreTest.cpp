#include "CoreFixture.h"

#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "sales/TruckControl.h"

using namespace bw;
using bw::platform::GameObject;

namespace {

// A factory that closes with a convoy: the bought zone (0) unlocked two convoy trucks and the final truck
// behind them, 8 apart along z, each wanting hammers.
const char* convoyFactory = R"([
    {"name": "GameManager", "tag": "GameManager", "components": [{"type": "GameManager"}, {"type": "MoneyManager"}]},
    {"name": "Zone0", "components": [{"type": "BuyZone", "requiredNum_First": 50,
        "UnlockObjs": ["/Lead", "/Second", "/Final"]}]},
    {"name": "Lead", "active": false, "position": [0, 0, 0], "components": [{"type": "TruckControl",
        "goodsType": 3, "maxGoods": 3, "isFakeMoveOut": true, "isFastStacking": true, "followTruck": "/Second"}]},
    {"name": "Second", "active": false, "position": [0, 0, 8], "components": [{"type": "TruckControl",
        "goodsType": 3, "maxGoods": 4, "isFakeMoveOut": true, "isFastStacking": true, "followTruck": "/Final"}]},
    {"name": "Final", "active": false, "position": [0, 0, 16], "components": [{"type": "TruckControl",
        "goodsType": 3, "maxGoods": 2, "isFastStacking": true}]},
    {"name": "Level", "components": [{"type": "LevelManger", "UnlockComponents": ["/Zone0", "/Lead", "/Second", "/Final"]}]}
])";

class ConvoyRestoreTest : public test::CoreFixture {
protected:
    static constexpr int factory = 3;

    void SetUp() override {
        CoreFixture::SetUp();
        writeScene(factory, convoyFactory);
        prefs_.setInt("Factory3unlockindex", 3);
    }

    // Loads the factory as a start of the game does, with a player carrying `hammers`.
    void play(int hammers) {
        loadNow(factory);
        GameObject& go = world().createObject("Player");
        go.setTag("Player");
        stack = &go.addComponent<CollectedResources>();
        stack->capacity = 40;
        stack->isFastStacking = true;
        player = &go.addComponent<Player>();
        player->isSkipGrab = true;
        player->collectedResources = stack;
        for (int i = 0; i < hammers; ++i) {
            GameObject& item = world().createObject("Item");
            item.addComponent<ResourcesItem>().resourcesType = ResourcesType::Hammer;
            stack->AddResouces(&item);
        }
        startScene();
    }

    TruckControl& truck(const std::string& path) { return *object(path).getComponent<TruckControl>(); }

    void load(TruckControl& t) {
        for (int i = 0; i < 60 && !t.isFull; ++i) {
            t.bodyStays(player->gameObject());
            stepFrames(1);
        }
        ASSERT_TRUE(t.isFull);
    }

    static void expectAt(const TruckControl& t, glm::vec3 expected) {
        const glm::vec3 at = t.transform().position();
        EXPECT_NEAR(at.x, expected.x, 1e-3f);
        EXPECT_NEAR(at.z, expected.z, 1e-3f);
    }

    CollectedResources* stack = nullptr;
    Player* player = nullptr;
};

// Killed once the first convoy truck has driven off: the restarted factory asks only for the trucks still
// standing, each moved up one place, and filling them wins the factory, which a later visit keeps won.
TEST_F(ConvoyRestoreTest, AKillAfterTheFirstConvoyTruckLeftAsksOnlyForTheTrucksStillStanding) {
    play(3);
    load(truck("/Lead"));
    stepFrames(60 * 8); // the lead drives off, the others move up
    expectAt(truck("/Second"), {0, 0, 0});
    EXPECT_EQ(prefs_.getInt("Factory3truckKey1", -1), 0);

    play(6); // the game killed and started again
    TruckControl& lead = truck("/Lead");
    TruckControl& second = truck("/Second");
    TruckControl& last = truck("/Final");
    EXPECT_TRUE(lead.isFull);
    EXPECT_TRUE(lead.firstMats.empty());
    expectAt(lead, {-50, 0, 0});
    EXPECT_EQ(second.remaining(), 4);
    EXPECT_FALSE(second.isFull);
    expectAt(second, {0, 0, 0});
    expectAt(last, {0, 0, 8});
    for (int i = 0; i < 60; ++i) {
        lead.bodyStays(player->gameObject());
        stepFrames(1);
    }
    EXPECT_EQ(stack->count(), 6); // the truck that left takes nothing

    load(second);
    stepFrames(60 * 8);
    expectAt(last, {0, 0, 0});
    load(last);
    stepFrames(60 * 3);
    EXPECT_TRUE(world().findObjectOfType<LevelManger>()->isLevelPassed);
    EXPECT_TRUE(world().findObjectOfType<GameManager>()->isWin);
    EXPECT_EQ(prefs_.getInt("Factory3levelpassed", 0), 1);

    play(2); // the won factory visited again: its convoy has gone, nothing wins it twice
    for (const char* path : {"/Lead", "/Second", "/Final"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(truck(path).isFull);
    }
    expectAt(truck("/Final"), {-50, 0, 16});
}

// The final truck filled but the game closed before its win (its last box stored, the factory not yet
// completed): the win comes at the restart instead of a new order.
TEST_F(ConvoyRestoreTest, AFinalTruckStoredFilledWinsAtTheRestart) {
    prefs_.setInt("Factory3truckKey1", 0);
    prefs_.setInt("Factory3truckKey2", 0);
    prefs_.setInt("Factory3truckKey3", 0);
    play(0);
    expectAt(truck("/Final"), {0, 0, 0});
    stepFrames(60 * 3);
    EXPECT_TRUE(world().findObjectOfType<LevelManger>()->isLevelPassed);
    EXPECT_TRUE(world().findObjectOfType<GameManager>()->isWin);
}

} // namespace
