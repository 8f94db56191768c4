/*
 * Plays the sale of vehicles from stored save data to the changed player. Each test stores money
 * and owned vehicles, loads the boot scene and then the factory, waits until the spot's model has
 * popped in, and walks the player into it to open the panel. From there a purchase or a video
 * leads back to the wallet, the store, the player's outfit and the next offer. World time stands
 * still while the panel is open, so the ad service is driven separately by the frame helper.
 */
#include "core/CoreFixture.h"

#include "ads/AdsManager.h"
#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/MoneyManager.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/EquipmentControl.h"
#include "player/EquipmentMenu.h"
#include "player/Player.h"

using namespace bw;
using platform::GameObject;

namespace {

// A factory floor with the game flow and its equipment panel, a player with its three vehicle bodies, the
// equipment spot with its three display models, and the level manager; the save data and the ad flow come
// from the boot scene.
const char* floorObjects = R"([
    {"name": "Flow", "tag": "GameManager", "components": [
        {"type": "GameManager", "EquipmentPanel": "/Panel"}, {"type": "MoneyManager"}]},
    {"name": "Panel", "active": false, "components": [
        {"type": "EquipmentMenu", "TrolleySprite": "trolley", "LiftForkSprite": "liftfork", "equipImage": "/Panel/Picture",
         "descriptionText": "/Panel/Description", "priceText": "/Panel/Price", "buyButton": "/Panel/Buy"}],
     "children": [
        {"name": "Picture", "components": [{"type": "UiImage", "sprite": "scooter"}]},
        {"name": "Description", "components": [{"type": "UiText", "text": "Speed up"}]},
        {"name": "Price", "components": [{"type": "UiText"}]},
        {"name": "Buy", "components": [{"type": "UiImage"}, {"type": "Button", "onClick": [
            {"target": "/Panel", "component": "EquipmentMenu", "operation": "BtnBuyPressed"}]}],
         "children": [{"name": "Label", "components": [{"type": "UiText"}]}]}]},
    {"name": "Player", "tag": "Player", "components": [
        {"type": "Player", "isSkipGrab": true, "Scooter": "/Player/Scooter", "Car": "/Player/Car",
         "Trolley": "/Player/Trolley"},
        {"type": "CollectedResources"}],
     "children": [{"name": "Scooter", "active": false}, {"name": "Car", "active": false},
                  {"name": "Trolley", "active": false}]},
    {"name": "Spot", "components": [
        {"type": "EquipmentControl", "lightEffect": "/Spot/Glow", "Scooter": "/Spot/Scooter", "Trolley": "/Spot/Trolley",
         "Car": "/Spot/Car"}],
     "children": [{"name": "Glow", "components": [{"type": "ParticleEffect", "loop": true}]},
                  {"name": "Scooter", "active": false, "scale": 0}, {"name": "Trolley", "active": false, "scale": 0},
                  {"name": "Car", "active": false, "scale": 0}]},
    {"name": "Level", "components": [{"type": "LevelManger"}]}
])";

// Index under which the floor scene is written and loaded; the boot scene has index 0.
constexpr int factory = 3;

// Gives the tests short ways to boot, pass time and look up objects by scene path. The lookups are
// made anew at each call, because entering the factory loads its objects again.
class EquipmentTest : public test::CoreFixture {
protected:
    // The ad manager's static instance is emptied before the boot scene, which creates a new one,
    // is loaded.
    void SetUp() override {
        CoreFixture::SetUp();
        AdsManager::instance.reset();
        writeScene(0, R"([{"name": "DataManager", "components": [{"type": "DataManager"}]},
                         {"name": "Ads", "components": [{"type": "AdsManager"}]}])");
        writeScene(factory, floorObjects);
    }
    // The ad manager is dropped first, while what the base fixture set up still exists.
    void TearDown() override {
        AdsManager::instance.reset();
        CoreFixture::TearDown();
    }
    // Boots with this much money and these vehicles stored, then enters the factory.
    void play(std::int32_t money, bool scooter = false, bool trolley = false, bool liftfork = false) {
        // All four values are written on every call and before any scene loads, so the components
        // start from them and nothing is left over from an earlier case in the same test.
        prefs_.setInt("currentMoney", money);
        prefs_.setInt("scooterKey", scooter ? 1 : 0);
        prefs_.setInt("trolleyKey", trolley ? 1 : 0);
        prefs_.setInt("liftforkKey", liftfork ? 1 : 0);
        loadNow(0);
        frames(2); // the ad service reports its initialisation
        enter();
    }
    // Loads the factory alone and leaves the stored values as they are, so a second call shows
    // what the game restores by itself.
    void enter() {
        loadNow(factory);
        frames(1);
    }
    // The program's frame: the ad service first (real time), then the world.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The ad service gets the full frame length whatever the time scale is, which lets a
            // video run to its end while the open panel holds the world at 0.
            ads_.update(static_cast<float>(frameSeconds));
            stepFrames(1);
        }
    }
    // Adding 0.5 rounds to the nearest frame, so 0.6 s gives 36 frames even if the product comes
    // out slightly below 36.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

    // The component is dereferenced without a check, so the path must name an object that has a T.
    template <class T> T& the(const std::string& path) { return *object(path).getComponent<T>(); }
    EquipmentControl& spot() { return the<EquipmentControl>("/Spot"); }
    EquipmentMenu& menu() { return the<EquipmentMenu>("/Panel"); }
    Player& player() { return the<Player>("/Player"); }
    std::int32_t wallet() { return the<MoneyManager>("/Flow").currentMoney; }
    float timeScale() { return world().time().timeScale(); }
    bool panelOpen() { return active("/Panel"); }
    // The model shown on the spot, or "" for none.
    std::string shownModel() {
        // Names are joined, not replaced, so two models shown together would give a text such as
        // "ScooterTrolley" and match none of the expected names.
        std::string shown;
        for (const char* name : {"Scooter", "Trolley", "Car"})
            if (active(std::string("/Spot/") + name)) shown += name;
        return shown;
    }
    // Calls the spot's trigger handler directly, so the player need not be moved there.
    void walkIn() { spot().bodyEntered(object("/Player")); }
    void openWhenReady() {
        seconds(0.6);
        ASSERT_TRUE(spot().isReady);
        walkIn();
        ASSERT_TRUE(panelOpen());
    }
    std::int32_t capacity() { return player().getComponent<CollectedResources>()->capacity; }
};

TEST_F(EquipmentTest, TheSpotOffersTheNextVehicleInOrderOpensOnlyOnceThePopEndsAndNothingAfterTheLiftfork) {
    // The model is a child's name under /Spot, and the status is the one the spot should report
    // for what is owned. A null price means that nothing is left to sell, so the panel must stay
    // closed.
    struct Case {
        const char* what;
        bool scooter, trolley, liftfork;
        const char* model;
        EquipStatus status;
        const char* price;
    };
    // The highest vehicle owned decides the offer, not the first one missing: with the trolley but
    // no scooter the spot goes on to the car model at 1000 and does not return to the scooter.
    const Case cases[] = {
        {"nothing owned", false, false, false, "Scooter", EquipStatus::None, "50"},
        {"scooter owned", true, false, false, "Trolley", EquipStatus::Scooter, "500"},
        {"scooter and trolley owned", true, true, false, "Car", EquipStatus::Trolley, "1000"},
        {"trolley without scooter", false, true, false, "Car", EquipStatus::Trolley, "1000"},
        {"liftfork owned", true, true, true, "", EquipStatus::Liftfork, nullptr},
        {"liftfork alone", false, false, true, "", EquipStatus::Liftfork, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        play(0, c.scooter, c.trolley, c.liftfork);
        EXPECT_EQ(shownModel(), c.model);
        EXPECT_EQ(spot().equipStatus, c.status);
        // The model pops in over about half a second; walking in meanwhile does nothing.
        seconds(0.4);
        walkIn();
        EXPECT_FALSE(panelOpen());
        // Together with the 0.4 s above this makes 0.6 s, just past the end of the pop, so the
        // next walk in opens the panel if there is an offer.
        seconds(0.2);
        EXPECT_EQ(spot().isReady, c.price != nullptr);
        walkIn();
        EXPECT_EQ(panelOpen(), c.price != nullptr);
        if (c.price == nullptr) {
            EXPECT_EQ(timeScale(), 1.0f);
            continue;
        }
        EXPECT_EQ(timeScale(), 0.0f);
        EXPECT_EQ(the<platform::UiText>("/Panel/Price").text, c.price);
        // The scene stores the models at scale 0, so full size shows that the pop ran to its end
        // before the panel stopped the time.
        EXPECT_EQ(object(std::string("/Spot/") + c.model).transform().localScale(), glm::vec3(1.0f));
        the<GameManager>("/Flow").CloseEquipmentMenu();
        EXPECT_FALSE(panelOpen());
        EXPECT_EQ(timeScale(), 1.0f);
    }
}

TEST_F(EquipmentTest, BuyingTakesExactlyThePriceSwitchesTheVehicleAtOnceAndAfterARestartAndOffersTheNextLater) {
    // With the scooter owned, the trolley at 500 is next, and 520 leaves 20 after the purchase.
    // Capacity then goes from 6 to 9, the 50% that the panel promises.
    play(520, true);
    EXPECT_EQ(player().playerOutlook, PlayerOutlook::Scooter);
    EXPECT_EQ(player().speed, 340.0f);
    EXPECT_EQ(capacity(), 6);
    openWhenReady();
    EXPECT_EQ(the<platform::UiImage>("/Panel/Picture").sprite, "trolley");
    EXPECT_EQ(the<platform::UiText>("/Panel/Description").text, "Capacity 50% up");
    ASSERT_TRUE(the<platform::Button>("/Panel/Buy").interactable);
    // The click reaches BtnBuyPressed through the onClick entry in the scene text, so that wiring
    // is tested along with the purchase.
    the<platform::Button>("/Panel/Buy").Click();

    EXPECT_EQ(wallet(), 20);
    EXPECT_EQ(prefs_.getInt("trolleyKey"), 1);
    EXPECT_EQ(prefs_.getInt("currentMoney"), 20); // the money paid is stored with the purchase
    EXPECT_EQ(player().playerOutlook, PlayerOutlook::Trolley);
    EXPECT_TRUE(active("/Player/Trolley"));
    EXPECT_FALSE(active("/Player/Scooter"));
    EXPECT_EQ(player().speed, 340.0f); // the scooter's speed is kept
    EXPECT_EQ(capacity(), 9);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(timeScale(), 1.0f);

    // The trolley's model shrinks away; the liftfork's comes 10 s after the purchase.
    seconds(1.0);
    EXPECT_EQ(shownModel(), "");
    walkIn();
    EXPECT_FALSE(panelOpen());
    // This brings the time since the purchase to 9.9 s, just short of the wait; the 0.2 s after it
    // pass the 10 s mark.
    seconds(8.9);
    EXPECT_EQ(shownModel(), "");
    seconds(0.2);
    EXPECT_EQ(shownModel(), "Car");
    EXPECT_EQ(spot().equipStatus, EquipStatus::Trolley);

    // A restart brings the trolley back from the store.
    enter();
    EXPECT_EQ(player().playerOutlook, PlayerOutlook::Trolley);
    EXPECT_EQ(player().speed, 340.0f);
    EXPECT_EQ(capacity(), 9);
    EXPECT_EQ(wallet(), 20);
    // The model is back one frame after loading, so the 10 s wait belongs to the purchase and is
    // not repeated on a restart.
    EXPECT_EQ(shownModel(), "Car");
}

TEST_F(EquipmentTest, WithTooLittleMoneyTheBuyButtonIsGreyAndDoesNothingWhileTheVideoUnlocksForFree) {
    play(40);
    openWhenReady();
    EXPECT_EQ(the<platform::UiText>("/Panel/Price").text, "50");
    EXPECT_EQ(the<platform::UiImage>("/Panel/Picture").sprite, "scooter");
    const platform::Button& buy = the<platform::Button>("/Panel/Buy");
    EXPECT_FALSE(buy.interactable);
    // The picture and the label of the button are tinted separately, so both are checked for the
    // grey.
    EXPECT_EQ(the<platform::UiImage>("/Panel/Buy").color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(the<platform::UiText>("/Panel/Buy/Label").color, glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
    // Two ways to buy are tried: the click, which the disabled button must ignore, and the direct
    // call, which goes past the button and relies on the menu's own check of the money.
    the<platform::Button>("/Panel/Buy").Click();
    menu().BtnBuyPressed(); // called by name, too, it buys nothing on credit
    EXPECT_EQ(wallet(), 40);
    EXPECT_EQ(prefs_.getInt("scooterKey"), 0);
    EXPECT_TRUE(panelOpen());

    menu().BtnRvPressed();
    EXPECT_TRUE(panelOpen()); // open while the video plays
    // The world is stopped during the video, so these 3.1 s count for the ad service. The reward
    // then unlocks the scooter and leaves the 40 in the wallet untouched.
    seconds(3.1);
    EXPECT_EQ(wallet(), 40);
    EXPECT_EQ(prefs_.getInt("scooterKey"), 1);
    EXPECT_EQ(player().playerOutlook, PlayerOutlook::Scooter);
    EXPECT_EQ(player().speed, 340.0f);
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(timeScale(), 1.0f);
    // Looks through all recorded events, since the unlock need not be the last one. The empty
    // default lets entries without these fields pass as no match.
    bool designEvent = false;
    for (const platform::Json& e : analyticsEvents())
        designEvent = designEvent || (e.value("kind", "") == "design" && e.value("id", "") == "Unlock_Scooter");
    EXPECT_TRUE(designEvent);
    seconds(10.5);
    EXPECT_EQ(shownModel(), "Trolley"); // the next offer
}

TEST_F(EquipmentTest, AVideoThatFailsOrClosesEarlyClosesThePanelAndTheGameRunsOn) {
    play(40);
    // The mode is changed after play(), when the service has already had its frames to initialise,
    // so the failure concerns the videos and not the start.
    ads_.setMode(platform::AdMode::Fail);
    // One wait is enough for both attempts, because a failed video leaves the offer ready.
    seconds(0.6);
    for (int attempt = 0; attempt < 2; ++attempt) { // the failing service fails one show, closes the next early
        SCOPED_TRACE(attempt);
        walkIn();
        ASSERT_TRUE(panelOpen());
        menu().BtnRvPressed();
        // Long enough for either outcome, the show that fails and the one that closes early, to be
        // reported and to close the panel.
        seconds(3.5);
        EXPECT_FALSE(panelOpen());
        EXPECT_EQ(timeScale(), 1.0f);
        EXPECT_EQ(prefs_.getInt("scooterKey"), 0);
        EXPECT_TRUE(spot().isReady); // the offer stays
    }
}

} // namespace
