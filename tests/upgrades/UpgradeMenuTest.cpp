/*
 * Drives the upgrade menu, and the spot that opens it, in a factory scene whose panel is built
 * here as JSON. A test writes the scene first and then calls play(), because loading reads the
 * written file. Purchases go straight to UpgradeButtonPressed with a number: 4 and 5 are the
 * player's speed and capacity, 6 and 7 the helper's. Results are read back from scene objects by
 * path, from the preferences store, and from its file through a second connection.
 */
#include "UpgradesFixture.h"

#include "helpers/WorkerAI.h"
#include "platform/Button.h"
#include "platform/NavMeshAgent.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "player/CollectedResources.h"
#include "upgrades/UpgradeChecker.h"
#include "upgrades/UpgradeMenu.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

// One row of the menu: its level text, an optional lock, a title and the button with its price text.
std::string row(const std::string& name, bool withLock) {
    // The child names are part of the paths used by menuObjects and the lookups below, so renaming
    // one here means changing those too. The lock starts inactive; the menu has to switch it on.
    return R"({"name": ")" + name + R"(", "components": [{"type": "UiImage"}], "children": [
        {"name": "CurrentLvText", "components": [{"type": "UiText"}]},)" +
           (withLock ? R"({"name": "Lock", "active": false, "components": [{"type": "UiImage"}]},)" : "") + R"(
        {"name": "Title", "components": [{"type": "UiText"}]},
        {"name": "Button", "components": [{"type": "UiImage"}, {"type": "Button"}], "children": [
            {"name": "Price", "components": [{"type": "UiText"}]}]}]})";
}

// writeFactory pastes this text in front of the level object, hence the trailing comma. It also
// searches the text for the quoted panel name and, on finding it, points the GameManager at the
// panel; without that name the GameManager gets no panel path. The four base prices differ, so a
// price read from the wrong row shows up in the tests.
const std::string menuObjects = R"(
    {"name": "UpgradePanel", "active": false, "components": [
        {"type": "UpgradeMenu", "UpgradeView": "/UpgradePanel/PlayerView", "HelperView": "/UpgradePanel/HelperView",
         "UpgradeTab": "/UpgradePanel/Tabs/PlayerTab", "HelperTab": "/UpgradePanel/Tabs/HelperTab",
         "TabOnSprite": "tab_on", "TabOffSprite": "tab_off", "TickSprite": "tick",
         "PlayerSpeedButton": "/UpgradePanel/PlayerView/Speed/Button",
         "PlayerCapacityButton": "/UpgradePanel/PlayerView/Capacity/Button",
         "HelperSpeedButton": "/UpgradePanel/HelperView/Speed/Button",
         "HelperCapacityButton": "/UpgradePanel/HelperView/Capacity/Button",
         "playerSpeedPrice_Base": 100, "playerCapacityPrice_Base": 120,
         "helperSpeedPrice_Base": 200, "helperCapacityPrice_Base": 250}],
     "children": [
        {"name": "Tabs", "children": [
            {"name": "PlayerTab", "components": [{"type": "UiImage"}, {"type": "Button"}]},
            {"name": "HelperTab", "components": [{"type": "UiImage"}, {"type": "Button"}]}]},
        {"name": "PlayerView", "children": [)" +
                                row("Speed", false) + "," + row("Capacity", false) + R"(]},
        {"name": "HelperView", "children": [)" +
                                row("Speed", true) + "," + row("Capacity", true) + R"(]}]},
    {"name": "Spot", "components": [{"type": "UpgradeChecker"}]},)";

class UpgradeMenuTest : public UpgradesFixture {
protected:
    UpgradeMenu& menu() { return component<UpgradeMenu>("/UpgradePanel"); }
    // Goes through the GameManager because the panel starts inactive, and so that opening also
    // stops the world's time, as the first test checks.
    void open() { component<GameManager>("/GameManager").ShowUpgradeMenu(); }
    platform::Button& button(const std::string& view, const std::string& rowName) {
        return component<platform::Button>("/UpgradePanel/" + view + "/" + rowName + "/Button");
    }
    std::string price(const std::string& view, const std::string& rowName) {
        return component<platform::UiText>("/UpgradePanel/" + view + "/" + rowName + "/Button/Price").text;
    }
    std::string levelText(const std::string& view, const std::string& rowName) {
        return component<platform::UiText>("/UpgradePanel/" + view + "/" + rowName + "/CurrentLvText").text;
    }
};

TEST_F(UpgradeMenuTest, PricesGrowByFiftyALevelAndAPurchaseIsStoredWithTheWalletAndAnnounced) {
    writeFactory(menuObjects);
    play(1000);
    open();
    EXPECT_TRUE(object("/UpgradePanel").activeSelf());
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    EXPECT_EQ(price("PlayerView", "Speed"), "100");
    EXPECT_EQ(levelText("PlayerView", "Speed"), "Level 1");
    EXPECT_EQ(price("HelperView", "Capacity"), "250");

    // Buys the player's speed at its base price of 100, leaving 1000 - 100 = 900. The purchase
    // itself closes the panel and lets time run again, so the menu has to be opened again to read
    // the new prices.
    menu().UpgradeButtonPressed(4);
    EXPECT_FALSE(object("/UpgradePanel").activeSelf());
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    EXPECT_EQ(wallet().currentMoney, 900);
    // Both reached the file: a kill right after the purchase loses neither.
    EXPECT_EQ(storedInFile("currentMoney"), 900);
    EXPECT_EQ(storedInFile("playSpeedKey"), 1);
    EXPECT_EQ(announcements(), std::vector<std::string>{"SPEED UP"});
    EXPECT_EQ(DataManager::instance->walkingSpeed, 240 + 12);

    open();
    // One level bought adds 50 to the base: 100 + 50 = 150. The capacity is still at its base of
    // 120, so the next purchase leaves 900 - 120 = 780.
    EXPECT_EQ(price("PlayerView", "Speed"), "150");
    EXPECT_EQ(levelText("PlayerView", "Speed"), "Level 2");
    menu().UpgradeButtonPressed(5);
    EXPECT_EQ(wallet().currentMoney, 780);
    EXPECT_EQ(storedInFile("playCapacityKey"), 1);

    // After a restart the levels and the wallet are those stored.
    restart();
    EXPECT_EQ(wallet().currentMoney, 780);
    open();
    // Both rows now stand one level up, at 100 + 50 and 120 + 50. The restart drops the
    // DataManager instance, so these levels come from the preferences.
    EXPECT_EQ(price("PlayerView", "Speed"), "150");
    EXPECT_EQ(price("PlayerView", "Capacity"), "170");
}

TEST_F(UpgradeMenuTest, HelperUpgradesRaiseTheHelpersSpeedAndCapacity) {
    writeFactory(menuObjects);
    play(1000);
    WorkerAI& helper = component<WorkerAI>("/Helper");
    const float speed = helper.agent->speed;
    const int capacity = helper.collectedResources->capacity;
    EXPECT_EQ(speed, 4.0f);
    EXPECT_EQ(capacity, 3);
    open();
    // No frame is stepped between the two purchases, so both announcements are still alive when
    // they are collected further down.
    menu().UpgradeButtonPressed(6);
    open();
    menu().UpgradeButtonPressed(7);
    EXPECT_FLOAT_EQ(helper.agent->speed, 4.15f);
    EXPECT_EQ(helper.collectedResources->capacity, 4);
    EXPECT_EQ(wallet().currentMoney, 1000 - 200 - 250);
    EXPECT_EQ(announcements(), (std::vector<std::string>{"SPEED UP", "CARRY MORE"}));

    // The stored levels are applied to the helper when the factory loads again.
    restart();
    // The reload builds the factory's objects anew, so the helper is looked up again by path; the
    // reference taken before the restart must not be used here.
    EXPECT_FLOAT_EQ(component<WorkerAI>("/Helper").agent->speed, 4.15f);
    EXPECT_EQ(component<WorkerAI>("/Helper").collectedResources->capacity, 4);
}

TEST_F(UpgradeMenuTest, WhatTheWalletCannotPayIsGreyAndALockedHelpersRowsStayLocked) {
    writeFactory(menuObjects, /*helperActive=*/false);
    play(110);
    open();
    // 110 pays the speed (100) but not the capacity (120).
    EXPECT_TRUE(button("PlayerView", "Speed").interactable);
    EXPECT_FALSE(button("PlayerView", "Capacity").interactable);
    // An unaffordable button is dimmed twice over, on its own image and on its price text, with
    // half grey at full opacity.
    EXPECT_EQ(component<platform::UiImage>("/UpgradePanel/PlayerView/Capacity/Button").color,
              glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(component<platform::UiText>("/UpgradePanel/PlayerView/Capacity/Button/Price").color,
              glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    // No helper hired: both helper buttons hidden, the locks shown, whatever the wallet holds.
    for (const char* r : {"Speed", "Capacity"}) {
        EXPECT_FALSE(object(std::string("/UpgradePanel/HelperView/") + r + "/Button").activeSelf());
        EXPECT_TRUE(object(std::string("/UpgradePanel/HelperView/") + r + "/Lock").activeSelf());
    }
    // A press by name of what the wallet cannot pay takes nothing.
    menu().UpgradeButtonPressed(5);
    EXPECT_EQ(wallet().currentMoney, 110);
    EXPECT_EQ(prefs_.getInt("playCapacityKey", 0), 0);

    // The helper hired afterwards: a later opening leaves the locked rows as they are.
    component<GameManager>("/GameManager").CloseUpgradeMenu();
    object("/Helper").setActive(true);
    stepFrames(1);
    open();
    EXPECT_FALSE(object("/UpgradePanel/HelperView/Speed/Button").activeSelf());
    // Unlocking a row is a separate call that takes the row's button: it shows the button, hides
    // the lock and turns the level text blue. Hiring the helper and opening the menu again does
    // not do this.
    menu().ShowButtonOption(&button("HelperView", "Speed"));
    EXPECT_TRUE(object("/UpgradePanel/HelperView/Speed/Button").activeSelf());
    EXPECT_FALSE(object("/UpgradePanel/HelperView/Speed/Lock").activeSelf());
    EXPECT_EQ(component<platform::UiText>("/UpgradePanel/HelperView/Speed/CurrentLvText").color,
              glm::vec4(0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F(UpgradeMenuTest, TabsShowTheirViewAndOnlyTheOtherTabCanBeTapped) {
    writeFactory(menuObjects);
    play(0);
    open();
    UpgradeMenu& m = menu();
    // The tab numbers are 3 for the helper's view and 2 for the player's, and currentIndex holds
    // the last one tapped. The tapped tab also moves to the end of its parent's children, which
    // the back() checks rely on.
    m.TabTapped(3);
    EXPECT_FALSE(object("/UpgradePanel/PlayerView").activeSelf());
    EXPECT_TRUE(object("/UpgradePanel/HelperView").activeSelf());
    EXPECT_EQ(m.HelperTab->sprite, "tab_on");
    EXPECT_EQ(m.UpgradeTab->sprite, "tab_off");
    EXPECT_FALSE(component<platform::Button>("/UpgradePanel/Tabs/HelperTab").interactable);
    EXPECT_EQ(object("/UpgradePanel/Tabs").transform().children().back(), &m.HelperTab->transform());
    m.TabTapped(2);
    EXPECT_TRUE(object("/UpgradePanel/PlayerView").activeSelf());
    EXPECT_FALSE(object("/UpgradePanel/HelperView").activeSelf());
    EXPECT_EQ(object("/UpgradePanel/Tabs").transform().children().back(), &m.UpgradeTab->transform());
    EXPECT_EQ(m.currentIndex, 2);
}

TEST_F(UpgradeMenuTest, TheSpotOpensTheMenuAfterHalfASecondOncePerVisit) {
    writeFactory(menuObjects);
    play(500);
    UpgradeChecker& spot = component<UpgradeChecker>("/Spot");
    GameObject& player = object("/Player");
    GameObject& panel = object("/UpgradePanel");
    UpgradesStayProbe& stay = spawn<UpgradesStayProbe>();
    bool inside = false;
    // Stands in for the physics contact: while inside is set, each fixed step reports the player
    // as staying. The lambda holds references to locals of this test, so no frames may run once
    // the test body has ended.
    stay.onStep = [&] {
        if (inside) spot.bodyStays(player);
    };
    // Leaves inside set when it returns, so later stepFrames calls go on with the same visit until
    // leave() is called.
    auto visit = [&](int frames) {
        spot.bodyEntered(player);
        inside = true;
        stepFrames(frames);
    };
    auto leave = [&] {
        inside = false;
        spot.bodyLeft(player);
    };

    visit(24); // 0.4 s
    EXPECT_FALSE(panel.activeSelf());
    leave();
    EXPECT_EQ(spot.contactTime, 0.0f);
    // Two visits of 0.4 s would pass half a second if their time added up, so the closed panel
    // shows that leaving reset the count. Eight more frames bring this visit to 32 frames, about
    // 0.53 s, and the panel opens.
    visit(24);
    EXPECT_FALSE(panel.activeSelf());
    stepFrames(8);
    EXPECT_TRUE(panel.activeSelf());
    // Closed while still standing there: it does not open again until the player steps off and on.
    component<GameManager>("/GameManager").CloseUpgradeMenu();
    stepFrames(60);
    EXPECT_FALSE(panel.activeSelf());
    leave();
    // 40 frames are about 0.67 s, enough for a fresh visit to open the menu again.
    visit(40);
    EXPECT_TRUE(panel.activeSelf());
}

TEST_F(UpgradeMenuTest, TheSpotsHintWaitsTwoMinutesWhileAnUpgradeThatMattersWasNeverBought) {
    writeFactory(menuObjects);
    play(0);
    UpgradeChecker& spot = component<UpgradeChecker>("/Spot");
    EXPECT_TRUE(spot.CheckIfUpgradeAvailable());
    // Any level above zero counts as bought, and the check reads the store at each call. With both
    // player upgrades bought nothing is left to hint at, even though the scene's helper is active;
    // only the stored unlock key brings in the helper's upgrades, which have no level yet.
    prefs_.setInt("playSpeedKey", 1);
    prefs_.setInt("playCapacityKey", 2);
    EXPECT_FALSE(spot.CheckIfUpgradeAvailable());
    prefs_.setInt("Factory5helperUnlockKey", 1);
    EXPECT_TRUE(spot.CheckIfUpgradeAvailable());
    spot.StartHintCheck();
    EXPECT_TRUE(spot.inHintCounting);
    // 121 s of frames, one second past the two minutes, so that the count has surely ended.
    stepFrames(121 * 60);
    EXPECT_FALSE(spot.inHintCounting);
}

} // namespace
