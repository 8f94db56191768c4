/*
 * Loads trucks with carried goods frame by frame and checks what is taken, where boxes settle,
 * what is paid and stored, and how a full truck leaves. The fixture puts the game flow and the
 * wallet in the world first; makeTruck then wires up a truck. Tests adjust its settings, step one
 * frame so that it starts with them, and feed it through stand, which reports the player's contact
 * in place of the physics. Results are read from the truck, the wallet or the stored values.
 * Frames count 60 to the second, so 120 frames are two seconds.
 */
#include "SalesFixture.h"

#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "platform/Animation.h"
#include "platform/PrefsStore.h"
#include "platform/TextLabel.h"
#include "sales/TruckControl.h"

#include <set>

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

constexpr ResourcesType Hammer = ResourcesType::Hammer;
constexpr ResourcesType Wood = ResourcesType::Wood;

class TruckControlTest : public SalesFixture {
protected:
    // The flow and the wallet share one tagged object that exists before any truck is made. The
    // world owns both components; the raw pointers stay good because no test here destroys that
    // object.
    TruckControlTest() {
        GameObject& flow = world().createObject("GameManager");
        flow.setTag("GameManager");
        game = &flow.addComponent<GameManager>();
        wallet = &flow.addComponent<MoneyManager>();
    }

    // Returns the truck before its first frame, so a test can still change its order or mode. With
    // inGame true it is an income truck that pays 5 a box; with false it is a final or convoy
    // truck, which the tests below expect to pay nothing.
    TruckControl& makeTruck(int maxGoods, bool inGame = true, glm::vec3 position = {10.0f, 0.0f, 0.0f}) {
        GameObject& go = world().createObject("Truck");
        go.transform().setPosition(position);
        TruckControl& truck = go.addComponent<TruckControl>();
        truck.goodsType = Hammer;
        truck.maxGoods = maxGoods;
        truck.InGame = inGame;
        truck.price = 5;
        GameObject& slot = world().createObject("FirstPos", &go.transform());
        // Box positions are counted from this slot. With boxes 0.6 apart, a row of five starting
        // at x = -1.2 ends at 1.2, centred on the truck.
        slot.transform().setLocalPosition({-1.2f, 1.0f, 0.3f});
        truck.firstPos = &slot;
        GameObject& bubble = world().createObject("Bubble", &go.transform());
        truck.firstBubble = &bubble;
        GameObject& label = world().createObject("Label", &go.transform());
        label.addComponent<platform::TextLabel>();
        truck.RequireNumText = &label;
        // Unlike the other parts, the door is no child of the truck, so it stays where it is while
        // the truck drives the 30 units towards it.
        GameObject& door = world().createObject("Door");
        door.transform().setPosition(position + glm::vec3{0.0f, 0.0f, 30.0f});
        truck.truckDoor = &door;
        return truck;
    }

    // Needs the TextLabel that makeTruck adds; a label object without one would be a null
    // dereference.
    static std::string labelOf(const TruckControl& truck) {
        return truck.RequireNumText->getComponent<platform::TextLabel>()->text;
    }

    /// Holds the player in the truck's volume for `frames` frames (the trigger calls once per physics step).
    void stand(TruckControl& truck, Player& player, int frames) {
        // The contact comes before the step, so an item taken in the last round still gets one
        // frame of movement before this returns.
        for (int i = 0; i < frames; ++i) {
            truck.bodyStays(player.gameObject());
            stepFrames(1);
        }
    }

    GameManager* game = nullptr;
    MoneyManager* wallet = nullptr;
};

TEST_F(TruckControlTest, AnIncomeTruckPaysItsPricePerBoxTwiceThatDuringDoubleIncomeAndNothingInFastStacking) {
    struct Case {
        const char* name;
        bool doubleIncome;
        bool fastStacking;
        int paidForThree;
    };
    // Three boxes at a price of 5 make 15, or 30 when doubled. In each case the label falls from
    // 10 to 7, so loading counts even where nothing is paid.
    for (const Case c : {Case{"plain", false, false, 15}, Case{"double income", true, false, 30},
                         Case{"fast stacking", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        // The wallet belongs to the fixture and outlives each round; without the reset, the 15
        // from the first case would be added to the 30 of the second.
        wallet->currentMoney = 0;
        Player& player = makePlayer();
        carry(player, {Hammer, Hammer, Hammer});
        TruckControl& truck = makeTruck(10);
        truck.isDoubleIncome = c.doubleIncome;
        truck.isFastStacking = c.fastStacking;
        stepFrames(1);
        stand(truck, player, 120);
        EXPECT_EQ(truck.firstMats.size(), 3u);
        EXPECT_EQ(wallet->currentMoney, c.paidForThree);
        EXPECT_EQ(labelOf(truck), "7");
        // Removes this round's pair, so that the next round's player and truck do not share the
        // world with them.
        world().destroy(player.gameObject());
        world().destroy(truck.gameObject());
        stepFrames(1);
    }
}

// The expected places follow from the box number less one. Box 20 has index 19: column 19 % 5 = 4
// gives x 2.4, the second row gives z -0.6, and the second layer (19 / 10 = 1) gives y 0.6. Two
// layers of ten use up the places, so box 21 is back on the first slot.
TEST_F(TruckControlTest, BoxesFillTwoLayersOfTwoRowsOfFiveAndPileOnTheFirstSlotFromThe21st) {
    Player& player = makePlayer(30);
    for (int i = 0; i < 22; ++i) carry(player, {Hammer});
    // An order of 40 is more than the 22 boxes carried, so the truck does not fill up and leave,
    // which would empty firstMats before the positions are read.
    TruckControl& truck = makeTruck(40);
    truck.isFastStacking = true;
    stepFrames(1);
    stand(truck, player, 40);
    ASSERT_EQ(truck.firstMats.size(), 22u);
    const glm::vec3 first = truck.firstPos->transform().localPosition();
    // Takes box numbers counted from 1, as in the test's name, and reads positions relative to the
    // truck.
    const auto at = [&](int n) {
        return truck.firstMats[static_cast<std::size_t>(n - 1)]->transform().localPosition();
    };
    expectNear(at(1), first);
    expectNear(at(5), first + glm::vec3{2.4f, 0.0f, 0.0f});
    expectNear(at(6), first + glm::vec3{0.0f, 0.0f, -0.6f});
    expectNear(at(11), first + glm::vec3{0.0f, 0.6f, 0.0f});
    expectNear(at(20), first + glm::vec3{2.4f, 0.6f, -0.6f});
    expectNear(at(21), first);
    expectNear(at(22), first);
    // Boxes from the Box template replace the items, at 0.8 scale; a kind the truck does not want stays.
    EXPECT_EQ(stackOf(player).count(), 0);
}

TEST_F(TruckControlTest, ItemsArePackedIntoBoxesOrLoadedThemselvesAndOnlyTheWantedKindIsTaken) {
    GameObject& box = world().createObject("BoxTemplate");
    box.setActive(false);
    for (const bool skipBox : {false, true}) {
        SCOPED_TRACE(skipBox ? "isSkipBox" : "boxed");
        Player& player = makePlayer();
        carry(player, {Hammer, Wood});
        // Taken before loading, because the item leaves the stack. Afterwards it is compared by
        // address and not dereferenced, so it does not matter whether the packed item still
        // exists.
        GameObject* hammer = stackOf(player).collectedResources[0].get();
        TruckControl& truck = makeTruck(10);
        truck.Box = &box;
        truck.isSkipBox = skipBox;
        truck.isFastStacking = true;
        stepFrames(1);
        stand(truck, player, 5);
        ASSERT_EQ(truck.firstMats.size(), 1u);
        EXPECT_EQ(kindsOf(stackOf(player)), std::vector<ResourcesType>{Wood});
        GameObject* loaded = truck.firstMats[0].get();
        ASSERT_NE(loaded, nullptr);
        // Whatever was loaded must hang under the truck, or it would be left behind when the truck
        // drives off.
        EXPECT_EQ(loaded->transform().parent(), &truck.transform());
        if (skipBox) {
            EXPECT_EQ(loaded, hammer);
        } else {
            EXPECT_NE(loaded, hammer);
            expectNear(loaded->transform().localScale(), glm::vec3{0.8f});
            // One more frame shows that the box outlives the step after its loading; the handle
            // would turn null if the box had been removed along with the item it replaced.
            stepFrames(1);
            EXPECT_FALSE(truck.firstMats[0].get() == nullptr);
        }
        world().destroy(player.gameObject());
        world().destroy(truck.gameObject());
        stepFrames(1);
    }
}

TEST_F(TruckControlTest, WhileABoxFliesNoSecondItemIsTakenAndWithIntervalBlocksBetweenItems) {
    Player& player = makePlayer();
    carry(player, {Hammer, Hammer});
    TruckControl& truck = makeTruck(10, true, {0.0f, 0.0f, 6.0f});
    stepFrames(1);
    stand(truck, player, 1);
    // An item counts as loaded as soon as it is taken, while its box is still in the air.
    // isCollecting marks the flight, and the payment checked after the loop comes with the
    // landing.
    ASSERT_EQ(truck.firstMats.size(), 1u);
    EXPECT_TRUE(truck.isCollecting);
    int framesInFlight = 0;
    // The limit of 600 frames ends the loop if a box never lands. At 15 units per second a box
    // covers 0.25 units a frame, so six units would take about 24 frames. The loop stops on the
    // frame of the landing, before another contact can take the second item.
    while (truck.isCollecting && framesInFlight < 600) {
        stand(truck, player, 1);
        ++framesInFlight;
        if (truck.isCollecting) {
            EXPECT_EQ(truck.firstMats.size(), 1u);
        }
    }
    EXPECT_GT(framesInFlight, 5); // a flight of several units at 15 per second
    EXPECT_EQ(wallet->currentMoney, 5);
    stand(truck, player, 1);
    EXPECT_EQ(truck.firstMats.size(), 2u);

    Player& second = makePlayer();
    carry(second, {Hammer, Hammer});
    TruckControl& spaced = makeTruck(10);
    spaced.isFastStacking = true;
    spaced.withInterval = true;
    spaced.interval = 0.5f;
    stepFrames(1);
    // Two players are in the world by now, so the truck is pointed at the one whose contacts it
    // gets.
    spaced.player = &second;
    stand(spaced, second, 20); // 1/3 s: within the pause
    EXPECT_EQ(spaced.firstMats.size(), 1u);
    // That makes 40 frames, or 2/3 s: past one interval of 0.5 s but short of a second one.
    stand(spaced, second, 20);
    EXPECT_EQ(spaced.firstMats.size(), 2u);
}

TEST_F(TruckControlTest, AFullIncomeTruckDrivesToTheDoorAndComesBackWithAnOrderOf10To40) {
    Player& player = makePlayer();
    carry(player, {Hammer, Hammer});
    TruckControl& truck = makeTruck(2);
    truck.isFastStacking = true;
    stepFrames(1);
    // Read before the truck fills, since both the drive and the return are measured against it.
    const glm::vec3 home = truck.transform().position();
    stand(truck, player, 3);
    EXPECT_TRUE(truck.isFull);
    EXPECT_FALSE(truck.RequireNumText->activeSelf());
    // Full: 1 s of animation, 1 s of smoke, then 30 units at 10 per second.
    stepFrames(60 * 3);
    EXPECT_GT(truck.transform().position().z, home.z + 1.0f);
    stepFrames(60 * 3);
    expectNear(truck.transform().position(), home);
    EXPECT_FALSE(truck.isFull);
    EXPECT_TRUE(truck.firstMats.empty());
    EXPECT_TRUE(truck.RequireNumText->activeSelf());
    EXPECT_EQ(labelOf(truck), std::to_string(truck.maxGoods));

    std::set<int> orders;
    // Calling Reborn directly draws new orders without a full trip for each. If the four sizes are
    // equally likely, 200 draws miss one with a chance below 4 x 0.75^200, which is practically
    // zero.
    for (int i = 0; i < 200; ++i) {
        truck.Reborn(home);
        orders.insert(truck.maxGoods);
    }
    EXPECT_EQ(orders, (std::set<int>{10, 20, 30, 40}));
}

// Filling the truck enables its clip player and plays the default clip, whether or not the player plays it
// by itself on being enabled.
TEST_F(TruckControlTest, AFullTruckEnablesItsClipPlayerAndPlaysTheLeavingClip) {
    // The track's path "Body" matches the child object created under each truck below. The clip's
    // length of 1 far exceeds the two frames spent filling, so it is still running when IsPlaying
    // is asked.
    writeContent("animators/leave.json", R"({"defaultClip": "Leave", "clips": {"Leave": {"length": 1,
        "tracks": [{"path": "Body", "property": "position", "keys": [[0, [0,0,0]], [1, [0,1,0]]]}]}}})");
    for (bool playAutomatically : {true, false}) {
        SCOPED_TRACE(playAutomatically);
        Player& player = makePlayer();
        carry(player, {Hammer});
        TruckControl& truck = makeTruck(1);
        world().createObject("Body", &truck.transform());
        truck.gameObject().setActive(false); // the clip player loads its clips once active
        auto& clip = truck.gameObject().addComponent<platform::Animation>();
        clip.clips = "leave";
        clip.playAutomatically = playAutomatically;
        // Starts disabled, so that finding it enabled later can be put down to the truck filling
        // up.
        clip.setEnabled(false);
        truck.gameObject().setActive(true);
        truck.isFastStacking = true;
        stepFrames(1);
        stand(truck, player, 2);
        ASSERT_TRUE(truck.isFull);
        EXPECT_TRUE(clip.enabled());
        EXPECT_TRUE(clip.IsPlaying("Leave"));
        world().destroy(truck.gameObject());
        world().destroy(player.gameObject());
        stepFrames(1);
    }
}

TEST_F(TruckControlTest, AFinalTruckNeverPaysAndWinsTheFactoryAboutTwoSecondsAfterItIsFull) {
    Player& player = makePlayer();
    carry(player, {Hammer, Hammer, Hammer});
    TruckControl& truck = makeTruck(3, false);
    stepFrames(1);
    int frames = 0;
    // The truck counts as full when its last item is taken, not when the box lands, so the frames
    // counted below start while that box is still flying.
    while (!truck.isFull && frames < 600) {
        stand(truck, player, 1);
        ++frames;
    }
    ASSERT_TRUE(truck.isFull);
    stepFrames(30); // the last box lands
    EXPECT_EQ(wallet->currentMoney, 0);
    // The player is marked finished well before the win, which is still pending here, half a
    // second after the truck filled.
    EXPECT_TRUE(player.isGameFinish);
    EXPECT_FALSE(game->isWin);
    // With the 30 frames above this makes 110 since the truck was full, and the next 20 make 130,
    // which puts the win between 1.83 and 2.17 s.
    stepFrames(60 + 30 - 30 + 20); // ~1.8 s after full
    EXPECT_FALSE(game->isWin);
    stepFrames(20); // ~2.15 s
    EXPECT_TRUE(game->isWin);
}

TEST_F(TruckControlTest, AConvoyTruckLeavesSidewaysAndEachFollowerMovesUpOnePlaceToItsBay) {
    Player& player = makePlayer();
    carry(player, {Hammer});
    TruckControl& lead = makeTruck(1, false, {0.0f, 0.0f, 0.0f});
    lead.isFakeMoveOut = true;
    lead.isFastStacking = true;
    TruckControl& second = makeTruck(5, false, {0.0f, 0.0f, 8.0f});
    second.isFakeMoveOut = true;
    TruckControl& third = makeTruck(5, false, {0.0f, 0.0f, 16.0f});
    third.isFakeMoveOut = true;
    // Each truck points to the one behind it. The places are 8 units apart, so moving up one place
    // takes the second from z 8 to 0 and the third from 16 to 8.
    lead.followTruck = &second;
    second.followTruck = &third;
    stepFrames(1);
    EXPECT_TRUE(lead.atBay());
    EXPECT_FALSE(second.atBay()); // waits behind the lead
    stand(lead, player, 1);
    ASSERT_TRUE(lead.isFull);
    stepFrames(10);
    EXPECT_FALSE(second.atBay()); // told to move up, not yet moving
    stepFrames(50);
    EXPECT_TRUE(second.isCollecting); // moving up: accepts nothing
    stepFrames(60 * 5);
    expectNear(lead.transform().position(), {-50.0f, 0.0f, 0.0f});
    expectNear(second.transform().position(), {0.0f, 0.0f, 0.0f});
    expectNear(third.transform().position(), {0.0f, 0.0f, 8.0f});
    EXPECT_FALSE(second.isCollecting);
    EXPECT_TRUE(second.atBay());
    // The third has moved too, but only to the second place, so it is still not at the bay.
    EXPECT_FALSE(third.atBay());
    EXPECT_EQ(wallet->currentMoney, 0);
}

// The level manager stores what a truck still lacks and sets it as the truck's order before the truck
// starts; a stored 0 (a full truck on its way out) gets a new order instead of asking for nothing forever.
TEST_F(TruckControlTest, ARestoredTruckAsksForItsStoredRemainderAndAStoredZeroGetsANewOrder) {
    struct Case {
        int stored;
        std::set<int> expected;
    };
    // The 7 must survive the start unchanged, while the 0 must become one of the regular orders.
    // With 12 hammers carried, an order of 7 or 10 is filled and one of 20 or more stops at 12.
    for (const Case& c : {Case{7, {7}}, Case{0, {10, 20, 30, 40}}}) {
        SCOPED_TRACE(c.stored);
        Player& player = makePlayer();
        for (int i = 0; i < 12; ++i) carry(player, {Hammer});
        TruckControl& truck = makeTruck(20);
        truck.isFastStacking = true;
        truck.maxGoods = c.stored; // what the restore does
        stepFrames(1);
        EXPECT_TRUE(c.expected.count(truck.maxGoods) == 1) << truck.maxGoods;
        EXPECT_EQ(labelOf(truck), std::to_string(truck.maxGoods));
        // These 30 frames are half a second. A truck that fills up waits about two seconds before
        // it drives, so its boxes are still there to be counted.
        stand(truck, player, 30);
        EXPECT_EQ(static_cast<int>(truck.firstMats.size()), std::min(truck.maxGoods, 12));
        world().destroy(player.gameObject());
        world().destroy(truck.gameObject());
        stepFrames(1);
    }
}

TEST_F(TruckControlTest, EveryLandedBoxStoresTheWalletAndTheRemainingOrderInOneWrite) {
    platform::PrefsStore prefs;
    TempDir data;
    ASSERT_TRUE(prefs.open(data.path()).ok);
    world().services().prefs = &prefs;
    world().createObject("DataManager").addComponent<DataManager>();
    GameObject& levelObject = world().createObject("LevelManger");
    LevelManger& level = levelObject.addComponent<LevelManger>();
    Player& player = makePlayer();
    carry(player, {Hammer, Hammer, Hammer});
    TruckControl& truck = makeTruck(10);
    level.UnlockComponents = {platform::Handle<GameObject>(&truck.gameObject())};
    stepFrames(1);
    // The stored key joins the scene's name, "truckKey" and 0; the truck is the first and only
    // entry in UnlockComponents.
    const std::string key = std::string(world().activeSceneName()) + "truckKey0";
    stand(truck, player, 120);
    ASSERT_EQ(truck.firstMats.size(), 3u);
    // The default of -1 makes a missing key fail the check. Three of ten boxes have landed, so 7
    // remain.
    EXPECT_EQ(prefs.getInt(key, -1), 7);
    EXPECT_EQ(prefs.getInt("currentMoney", -1), wallet->currentMoney);
    EXPECT_EQ(wallet->currentMoney, 15);
    // The store is local to this test, while the fixture's world lives on until teardown, so the
    // world must let go of the pointer first.
    world().services().prefs = nullptr;
}

} // namespace
