/*
 * Checks the timed balloon from its waits to the items it drops. A first wait of 180 s runs in
 * game time, while the two-hour wait after a call is worked out from a stored moment and the
 * device clock, so it goes on while the game is closed. Two preferences carry the state between
 * scenes: TM_Ready marks a balloon waiting to be called, and LastTMOpen holds the moment of the
 * last call. The tests set these and the clock, enter a factory, and read the spot's state and its
 * bubble text.
 */
#include "core/CoreFixture.h"

#include "ads/TMBalloon.h"
#include "ads/TimedMehanicManager.h"
#include "platform/Rigidbody.h"
#include "platform/TextLabel.h"
#include "platform/World.h"
#include "player/ResourcesItem.h"

#include <string>

using namespace bw;
using platform::GameObject;

namespace {

// A factory with the balloon's spot, a sellable output stack of ducks and, unless `withTruck` is false, a
// truck that wants hammers.
std::string factoryObjects(bool withTruck) {
    // The array is left open here so that the truck can be added before the closing bracket.
    std::string objects = R"([
    {"name": "Flow", "tag": "GameManager", "components": [
        {"type": "GameManager", "ParachuteButton": "/Parachute", "Outputs": ["@it/Duck", "@it/XmasTree", "@it/Hammer"]}]},
    {"name": "Parachute", "active": false},
    {"name": "Player", "tag": "Player", "position": [0, 0, 8]},
    {"name": "Stack", "components": [{"type": "FinishProduct", "isSellable": true, "finishProductType": 1}]},
    {"name": "Spot", "components": [
        {"type": "TimedMehanicManager", "CountDownText": "/Spot/Bubble", "bubble": "/Spot/Bubble",
         "Balloon": "@it/Balloon", "BalloonPoint": "/Spot/Landing"}],
     "children": [{"name": "Bubble", "components": [{"type": "TextLabel"}]},
                  {"name": "Landing", "position": [0, 0, 2]}]},
    {"name": "Level", "components": [{"type": "LevelManger"}]})";
    // goodsType 3 is the kind given to the Hammer template in SetUp, while the stack offers kind
    // 1, Duck, so a drop shows which of the two was followed.
    if (withTruck) objects += R"(, {"name": "Truck", "components": [{"type": "TruckControl", "goodsType": 3}]})";
    return objects + "]";
}

class TimedBalloon : public test::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The three templates share the object name Item, which lets dropped() find a drop of any
        // kind. XmasTree is a possible output that neither the stack nor the truck asks for, so it
        // must not be dropped.
        for (const auto& [name, kind] : {std::pair{"Duck", 1}, {"XmasTree", 2}, {"Hammer", 3}}) {
            writeContent(std::string("templates/it/") + name + ".json",
                         std::string(R"({"name": "Item", "components": [{"type": "ResourcesItem", "resourcesType": )") +
                             std::to_string(kind) + R"(}, {"type": "SphereCollider", "isTrigger": true}]})");
        }
        writeContent("templates/it/Balloon.json", R"({"name": "Balloon", "components": [
            {"type": "TMBalloon", "Box": "/Balloon/Box"}], "children": [{"name": "Box"}]})");
        writeScene(3, factoryObjects(true));
        writeScene(4, factoryObjects(true));
        writeScene(5, factoryObjects(false));
    }
    void enter(int buildIndex) {
        loadNow(buildIndex);
        startScene();
    }
    void seconds(double s) { stepFrames(static_cast<int>(s * 60.0 + 0.5)); }
    TimedMehanicManager& spot() { return *object("/Spot").getComponent<TimedMehanicManager>(); }
    std::string shown() { return object("/Spot/Bubble").getComponent<platform::TextLabel>()->text; }
    std::vector<GameObject*> dropped() {
        std::vector<GameObject*> out;
        // Inactive items are left out, so the count covers only those lying in the scene.
        for (GameObject* go : world().liveObjects())
            if (go->name() == "Item" && go->activeInHierarchy()) out.push_back(go);
        return out;
    }
    // The stored moment of the last call: the clock's start, as the game writes it.
    void storeCallAtClockStart() { prefs_.setString("LastTMOpen", clockStartMoment().toBinaryText()); }
};

TEST_F(TimedBalloon, FirstBalloonIsReady180sAfterAStartWithNoStoredMomentAndLeavingEarlyStoresNothing) {
    enter(3);
    EXPECT_FALSE(object("/Spot/Bubble").activeSelf());
    seconds(150.0);
    enter(4); // left before the first 180 s: nothing stored, the next factory starts its own wait
    EXPECT_FALSE(prefs_.hasKey("TM_Ready"));
    EXPECT_FALSE(prefs_.hasKey("LastTMOpen"));
    // Had the 150 s from the other factory been carried over, the balloon would be ready after 30
    // s here. The two checks at 179.9 and 180.1 s show a full wait.
    seconds(179.9);
    EXPECT_FALSE(spot().isReady);
    seconds(0.2);
    EXPECT_TRUE(spot().isReady);
    EXPECT_EQ(shown(), "Ready");
    // This stored flag is what keeps the balloon ready through the load further down.
    EXPECT_EQ(prefs_.getInt("TM_Ready", 0), 1);
    EXPECT_TRUE(object("/Parachute").activeSelf());
    EXPECT_TRUE(object("/Spot/Bubble").activeSelf());
    enter(3); // still ready after a restart
    EXPECT_TRUE(spot().isReady);
}

TEST_F(TimedBalloon, TheBalloonDrops15ItemsOfKindsTheFactorySellsThatTumbleBeforeTheyCanBePickedUp) {
    struct Case {
        int buildIndex;
        ResourcesType kind; // a truck's wish wins over the output stack's kind
    };
    // Factory 3 has both the truck and the stack, so the truck's hammers win. Factory 5 has no
    // truck and falls back to the stack's ducks.
    for (const Case c : {Case{3, ResourcesType::Hammer}, Case{5, ResourcesType::Duck}}) {
        SCOPED_TRACE(c.buildIndex);
        // The stored flag makes the spot ready at start, without stepping through the 180 s.
        prefs_.setInt("TM_Ready", 1);
        enter(c.buildIndex);
        ASSERT_TRUE(spot().isReady);
        spot().bodyInside(object("/Player"));
        EXPECT_FALSE(spot().isReady);
        EXPECT_FALSE(prefs_.hasKey("TM_Ready"));
        EXPECT_TRUE(prefs_.hasKey("LastTMOpen"));
        EXPECT_FALSE(object("/Parachute").activeSelf());
        // The two-hour wait loses its first second at once: 7200 - 1 = 7199 s, which is 1 h, 59
        // min and 59 s.
        EXPECT_EQ(shown(), "01:59:59");
        seconds(1.2); // about a second down
        const std::vector<GameObject*> items = dropped();
        ASSERT_EQ(items.size(), 15u);
        for (GameObject* item : items) {
            const auto* loose = item->getComponent<ResourcesItem>();
            EXPECT_EQ(loose->resourcesType, c.kind);
            // While an item tumbles its ResourcesItem is disabled, so it cannot be picked up. The
            // template has no Rigidbody; it is added for the fall and gone again once the item can
            // be taken.
            EXPECT_FALSE(loose->enabled());
            EXPECT_NE(item->getComponent<platform::Rigidbody>(), nullptr);
        }
        seconds(2.2);
        for (GameObject* item : dropped()) {
            EXPECT_TRUE(item->getComponent<ResourcesItem>()->enabled());
            EXPECT_EQ(item->getComponent<platform::Rigidbody>(), nullptr);
        }
        seconds(8.0); // risen to height 30 and gone
        EXPECT_EQ(countObjects("Balloon"), 0);
        EXPECT_EQ(countObjects("Box"), 0);
        // The items do not belong to the balloon and stay when it is removed.
        EXPECT_EQ(dropped().size(), 15u);
        // Forgets the call just made, so the next case does not start with this one's moment.
        prefs_.deleteKey("LastTMOpen");
    }
}

TEST_F(TimedBalloon, TheCountdownFollowsTheClockAcrossAClosedGameAndNeverGoesNegativeOrOverItsLength) {
    struct Case {
        const char* what;
        double clockOffsetSeconds; // the clock at the next start, from the stored moment
        bool ready;
        float remaining;  // just after the start (the first decrement happens at once)
        const char* text; // null: not checked (the clock has moved on by a frame)
    };
    // The remaining time is 7200 s less the time passed, less the first second: an hour later 7200
    // - 3600 - 1 = 3599. Three hours is past the end and stops at 0. A clock one day back would
    // give 93600 s, which is cut to the full 7200 before the first second goes.
    const Case cases[] = {
        {"an hour later", 3600.0, false, 3599.0f, nullptr},
        {"three hours later", 3.0 * 3600.0, true, 0.0f, "Ready"},
        {"a year later", 365.0 * 86400.0, true, 0.0f, "Ready"},
        {"clock set back a day", -86400.0, false, 7199.0f, "01:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that ends ready can leave this flag set, and it would make the next case ready
        // whatever the clock says.
        prefs_.deleteKey("TM_Ready");
        storeCallAtClockStart();
        setClock(clockStart, c.clockOffsetSeconds);
        enter(3);
        EXPECT_EQ(spot().isReady, c.ready);
        if (!c.ready) {
            EXPECT_NEAR(spot().timeRemin, c.remaining, 0.1f);
        }
        if (c.text != nullptr) {
            EXPECT_EQ(shown(), c.text);
        }
    }
    // The clock set back: the moment in the future was replaced by now, so the next start agrees.
    seconds(10.0);
    // 7199 - 10 = 7189. With the future moment still stored, this start would be cut to the full
    // length again and show about 7199.
    enter(4);
    EXPECT_NEAR(spot().timeRemin, 7189.0f, 1.0f);
}

TEST_F(TimedBalloon, TheOnScreenCountdownStandsStillWhileFrozenAndIsCorrectedFromTheClockOnResume) {
    storeCallAtClockStart();
    enter(3);
    const float left = spot().timeRemin;
    world().time().setTimeScale(0.0f);
    seconds(600.0); // ten minutes of the device clock pass; the game stands still
    EXPECT_FLOAT_EQ(spot().timeRemin, left);
    // Game time is still frozen, so the drop of 600 s can only come from resuming, which works the
    // remainder out again from the clock.
    world().sendApplicationPause(true);
    world().sendApplicationPause(false);
    EXPECT_NEAR(spot().timeRemin, left - 600.0f, 1.0f);
}

// The text function is static and needs no world, so this test runs without the fixture. 3600 s is
// the lowest value shown with hours, 3599 is 59 min 59 s, and a negative value is shown as zero.
TEST(TimedBalloonText, CountdownTextSwitchesToMinutesBelowAnHour) {
    EXPECT_EQ(TimedMehanicManager::countDownText(7199.0f), "01:59:59");
    EXPECT_EQ(TimedMehanicManager::countDownText(3600.0f), "01:00:00");
    EXPECT_EQ(TimedMehanicManager::countDownText(3599.0f), "59:59");
    EXPECT_EQ(TimedMehanicManager::countDownText(-3.0f), "00:00");
}

} // namespace
