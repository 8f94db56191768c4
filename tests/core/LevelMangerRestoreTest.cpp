/*
 * Loads a factory scene over chosen stored values and checks what LevelManger puts back: active
 * objects, the current zone's price, the truck order, the secretary's offer, play time and offline
 * money. SetUp writes the scene and three stored values; the tests add their own, call
 * loadNow(factory) and read the new scene's components. Values have to be stored before the load
 * that restores them. Loading scene 2 is how a test leaves the factory.
 */
#include "CoreFixture.h"

#include "core/BuyZone.h"
#include "core/DataManager.h"
#include "core/LevelManger.h"
#include "core/MoneyZone.h"
#include "fx/AppearScript.h"
#include "platform/World.h"
#include "player/ResourcesItem.h"
#include "production/MachineController.h"
#include "sales/TruckControl.h"
#include "upgrades/Secretary.h"

using namespace bw;
using bw::platform::Json;
using bw::platform::LocalDateTime;

namespace {

// Positions of the unlock sequence: 0 Zone0, 1 Machine1, 2 Zone2, 3 Desk3, 4 Zone4 (completes the
// factory), 5 Truck5, 6 empty, 7 Trash6, 8 Decor7 (no known component: a shop or a pile stands there in
// a real factory, and is shown once the index has passed it like everything else).
const char* factoryObjects = R"([
    {"name": "FirstMoney"},
    {"name": "B1"}, {"name": "B2"}, {"name": "B3"}, {"name": "B4"},
    {"name": "Cashier", "components": [{"type": "MoneyZone", "initalAmount": 7}]},
    {"name": "Zone0", "components": [{"type": "BuyZone", "requiredNum_First": 50}]},
    {"name": "Machine1", "active": false,
     "components": [{"type": "AppearScript"}, {"type": "MachineController", "enabled": false}]},
    {"name": "Zone2", "active": false, "components": [{"type": "BuyZone", "requiredNum_First": 80}]},
    {"name": "Desk3", "active": false, "components": [{"type": "Secretary"}]},
    {"name": "Zone4", "active": false,
     "components": [{"type": "BuyZone", "UnlockFactory": true, "requiredNum_First": 500}]},
    {"name": "Truck5", "active": false, "components": [{"type": "TruckControl", "maxGoods": 10}]},
    {"name": "Trash6", "active": false, "components": [{"type": "Trash"}]},
    {"name": "Decor7", "active": false},
    {"name": "Level", "components": [{"type": "LevelManger",
        "UnlockComponents": ["/Zone0", "/Machine1", "/Zone2", "/Desk3", "/Zone4", "/Truck5", null, "/Trash6", "/Decor7"],
        "firstMoney": "/FirstMoney", "CashierMoney": "/Cashier"}]}
])";

// The order fixes the meaning of the flag strings: FirstMoney, which is outside the unlock
// sequence, then the sequence without its empty place 6. Up to Truck5 a flag's position is the
// unlock index plus one.
const char* const restoredObjects[] = {"/FirstMoney", "/Zone0",  "/Machine1", "/Zone2", "/Desk3",
                                       "/Zone4",      "/Truck5", "/Trash6",   "/Decor7"};

class LevelMangerRestoreTest : public test::CoreFixture {
protected:
    static constexpr int factory = 3;

    void SetUp() override {
        CoreFixture::SetUp();
        writeScene(factory, factoryObjects);
        // These differ from the scene's price 500 and order 10, so a restored value can be told
        // from an untouched one. The 5 ending the truck key is Truck5's position in
        // UnlockComponents.
        prefs_.setInt("Factory3secretaryKey", 2);
        prefs_.setInt("Factory3newFacotoryKey", 120);
        prefs_.setInt("Factory3truckKey5", 6);
    }

    LevelManger& level() { return *world().findObjectOfType<LevelManger>(); }

    std::string activeFlags() {
        std::string flags;
        for (const char* path : restoredObjects) flags += active(path) ? '1' : '0';
        return flags;
    }

    void expectMachineRestored() {
        EXPECT_TRUE(active("/Machine1"));
        EXPECT_FALSE(partner<AppearScript>("/Machine1").enabled()); // no pop-in for a machine bought earlier
        EXPECT_TRUE(partner<MachineController>("/Machine1").enabled());
        EXPECT_TRUE(partner<MachineController>("/Machine1").hasInitalFinishProduct);
    }
};

// The index splits the sequence: before it zones are hidden and other objects shown, the zone at
// it is on sale, and what follows is hidden. Index 4 gives Machine1, Desk3 and Zone4, so
// 001011000. The owed 120 replaces Zone4's price only while Zone4 is current, and the stored order
// 6 reaches Truck5 only once the index has got there.
TEST_F(LevelMangerRestoreTest, UnfinishedFactoryShowsOnlyTheCurrentZoneAndRestoresWhatWasBought) {
    struct Case {
        const char* what;
        std::optional<int> storedIndex;
        const char* flags; // FirstMoney, Zone0, Machine1, Zone2, Desk3, Zone4, Truck5, Trash6, Decor7
        int zone4Price;
        int truckOrder;
        bool firstMoneyTaken = false;
    };
    // The store is not wiped between rows, so their order counts: rows without an index come
    // first, and the second row's first-money flag still holds for the last two.
    const Case cases[] = {
        {"first visit", std::nullopt, "110000000", 500, 10},
        {"first pile taken, nothing bought", std::nullopt, "010000000", 500, 10, true},
        {"zones at 0 and 2 bought, 4 current", 4, "001011000", 120, 10},
        {"index beyond the list", 50, "001010111", 500, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.storedIndex) prefs_.setInt("Factory3unlockindex", *c.storedIndex);
        if (c.firstMoneyTaken) prefs_.setInt("Factory3firstMoneyKey", 1);
        loadNow(factory);
        EXPECT_EQ(level().unlockIndex, c.storedIndex.value_or(0));
        EXPECT_EQ(activeFlags(), c.flags);
        EXPECT_EQ(partner<BuyZone>("/Zone4").requiredNum_First, c.zone4Price);
        EXPECT_EQ(partner<TruckControl>("/Truck5").maxGoods, c.truckOrder);
        EXPECT_EQ(partner<BuyZone>("/Zone0").requiredNum_First, 50);
        EXPECT_EQ(partner<BuyZone>("/Zone2").requiredNum_First, 80);
        if (c.storedIndex) {
            expectMachineRestored();
            EXPECT_EQ(partner<Secretary>("/Desk3").currentOfferIndex, 2);
        }
        EXPECT_EQ(partner<MoneyZone>("/Cashier").initalAmount, 7); // offline money is for completed factories
    }
}

// The passed flag outweighs the index: 4 alone would leave Zone4 on sale and Truck5 hidden. The
// secretary's stored offer is still restored, but the stored truck order 6 is not.
TEST_F(LevelMangerRestoreTest, CompletedFactoryShowsEverythingButBuyZonesAndKeepsSceneTruckOrders) {
    prefs_.setInt("Factory3levelpassed", 1);
    prefs_.setInt("Factory3unlockindex", 4);
    loadNow(factory);
    EXPECT_TRUE(level().isLevelPassed);
    EXPECT_EQ(activeFlags(), "001010111");
    expectMachineRestored();
    EXPECT_EQ(partner<Secretary>("/Desk3").currentOfferIndex, 2);
    EXPECT_EQ(partner<TruckControl>("/Truck5").maxGoods, 10);
    // The play duration is not counted in a completed factory.
    EXPECT_EQ(level().currentPlaySecond, 0);
}

// Each full 240 seconds of absence is worth 1, counted up to 14400 seconds: 7200 / 240 = 30, 14400
// / 240 = 60, and 36000 still gives 60. A computed amount replaces the scene's 7 even when it is
// 0.
TEST_F(LevelMangerRestoreTest, OfflineMoneyOfACompletedFactoryGrowsWithTheAbsenceUpToFourHours) {
    struct Case {
        const char* what;
        std::optional<double> absenceSeconds; // none: no moment stored
        bool fakeMoney;
        int expected;
    };
    const Case cases[] = {
        {"never left before", std::nullopt, false, 7}, // the pile keeps its scene amount
        {"just left", 0.0, false, 0},
        {"one second short of a period", 239.0, false, 0},
        {"one full period", 240.0, false, 1},
        {"two hours", 7200.0, false, 30},
        {"four hours", 14400.0, false, 60},
        {"ten hours", 36000.0, false, 60},
        {"map tip's fixed amount", 7200.0, true, 20},
        {"map tip without a stored moment", std::nullopt, true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadNow(2); // leaving the completed factory stores its own moment
        // Wiping comes after leaving, otherwise the moment stored on the way out would survive
        // into the rows that need none.
        prefs_.deleteAll();
        prefs_.setInt("Factory3levelpassed", 1);
        if (c.absenceSeconds)
            prefs_.setString("Factory3timeKey", clockStartMoment().plusSeconds(-*c.absenceSeconds).toBinaryText());
        if (c.fakeMoney) prefs_.setInt("fakemoney", 1);
        // The absence is counted back from the clock's start, so the clock returns there before
        // the load. One second of drift would turn 239 into a full period.
        setClock(clockStart);
        loadNow(factory);
        EXPECT_EQ(partner<MoneyZone>("/Cashier").initalAmount, c.expected);
    }
}

TEST_F(LevelMangerRestoreTest, LeavingACompletedFactoryStoresTheMomentThatTheNextVisitReadsBack) {
    prefs_.setInt("Factory3levelpassed", 1);
    loadNow(factory);
    startScene();
    stepFrames(89);
    const LocalDateTime leftAt = clock_->now();
    loadNow(2);

    const std::string text = prefs_.getString("Factory3timeKey");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '-'); // the local-time marker bits make the stored value negative
    const std::optional<LocalDateTime> readBack = LocalDateTime::fromBinaryText(text);
    ASSERT_TRUE(readBack.has_value());
    EXPECT_EQ(*readBack, leftAt);
    EXPECT_FALSE(prefs_.hasKey("Factory3durationKey"));

    // Back two hours later.
    setClock(leftAt.toIso(), 7200.0);
    // Nothing is wiped here, so the amount comes from the text that leaving wrote: 7200 / 240 =
    // 30.
    loadNow(factory);
    EXPECT_EQ(partner<MoneyZone>("/Cashier").initalAmount, 30);
}

// From the stored 100 the count reaches 101 at the load, then rises by one per 60 frames at either
// time scale. Losing focus stores 103 without stopping the count, so leaving a second later stores
// 104.
TEST_F(LevelMangerRestoreTest, PlayDurationCountsRealSecondsAndIsStoredOnLeavingAndOnFocusLoss) {
    prefs_.setInt("Factory3durationKey", 100);
    loadNow(factory);
    EXPECT_EQ(level().currentPlaySecond, 101); // the counter adds before it waits
    stepFrames(60);
    EXPECT_EQ(level().currentPlaySecond, 102);
    setTimeScale(0.0f); // a panel is open: real time goes on
    stepFrames(60);
    EXPECT_EQ(level().currentPlaySecond, 103);
    world().sendApplicationFocus(false);
    EXPECT_EQ(prefs_.getInt("Factory3durationKey"), 103);
    setTimeScale(1.0f);
    stepFrames(60);
    loadNow(2);
    EXPECT_EQ(prefs_.getInt("Factory3durationKey"), 104);
    EXPECT_FALSE(prefs_.hasKey("Factory3timeKey"));
}

TEST_F(LevelMangerRestoreTest, TruckOrdersAreStoredAsWhatIsStillMissingAndComeBackSo) {
    // SetUp's order of 6 must go, or the first load would not show the scene's 10. Index 5 makes
    // Truck5 a reached object.
    prefs_.deleteKey("Factory3truckKey5");
    prefs_.setInt("Factory3unlockindex", 5);
    loadNow(factory);
    EXPECT_EQ(partner<TruckControl>("/Truck5").maxGoods, 10);
    // Four of the ten boxes are on the bed when the game loses focus (as items, where the program has them).
    TruckControl& truck = partner<TruckControl>("/Truck5");
    for (const char* box : {"/B1", "/B2", "/B3", "/B4"}) {
        object(box).addComponent<ResourcesItem>();
        truck.firstMats.emplace_back(&object(box));
    }
    world().sendApplicationFocus(false);
    // 10 ordered less 4 on the bed leaves 6; the default -1 marks a missing key.
    EXPECT_EQ(prefs_.getInt("Factory3truckKey5", -1), 6);

    loadNow(factory);
    EXPECT_EQ(partner<TruckControl>("/Truck5").maxGoods, 6);

    // A completed factory stores no truck orders.
    prefs_.deleteKey("Factory3truckKey5");
    level().isLevelPassed = true;
    level().SaveTruckData();
    EXPECT_FALSE(prefs_.hasKey("Factory3truckKey5"));
}

// The index becomes the higher of itself and the object's position. The rows share one level:
// after Zone4 sets 4, Zone2 and Zone0 change nothing, nor does FirstMoney, which is not in the
// list. The null row matters because place 6 is itself empty, and matching it would jump the index
// to 6.
TEST_F(LevelMangerRestoreTest, UnlockProgressOnlyMovesForwardAlongTheSequence) {
    loadNow(factory);
    struct Case {
        const char* unlocked; // path, or null for a gone object
        int expected;
    };
    const Case cases[] = {
        {"/Machine1", 1}, {"/Zone4", 4}, {"/Zone2", 4}, {"/FirstMoney", 4}, {nullptr, 4}, {"/Zone0", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked != nullptr ? c.unlocked : "gone object");
        level().ObjectUnlocked(c.unlocked != nullptr ? &object(c.unlocked) : nullptr);
        EXPECT_EQ(level().unlockIndex, c.expected);
        EXPECT_EQ(prefs_.getInt("Factory3unlockindex"), c.expected);
    }
}

} // namespace
