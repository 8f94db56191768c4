/*
 * Plays the rewarded-video boosts of a factory floor frame by frame and checks what they pay, show
 * and store. SetUp boots scene 0, which creates the ad flow, and the tests then enter floor scenes
 * that hold none of their own and rely on the one kept from boot. A boost is started by calling
 * its trigger or button method directly, and the outcome is read from the world, the wallet or the
 * stored preferences. A running video freezes game time, so the ad service is stepped apart from
 * the world.
 */
#include "core/CoreFixture.h"

#include "ads/AdsManager.h"
#include "ads/RVDoubleIncomeControl.h"
#include "ads/RVMoney.h"
#include "ads/RVUnlockHelper.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "sales/CustomerPoint.h"
#include "sales/TruckControl.h"

using namespace bw;
using platform::GameObject;

namespace {

// A factory floor with the wallet, the game flow and its money menu, a player, the three boost objects, a
// counter and two trucks (one hidden), and the ad flow kept from the boot scene.
const char* floorObjects = R"([
    {"name": "Flow", "tag": "GameManager", "components": [
        {"type": "GameManager", "RVMoneyPanel": "/MoneyMenu", "MapButton": "/MapButton"},
        {"type": "MoneyManager"}]},
    {"name": "MoneyMenu", "active": false},
    {"name": "MapButton"},
    {"name": "Player", "tag": "Player", "position": [5, 0, 0]},
    {"name": "Bill", "active": false},
    {"name": "Briefcase", "components": [
        {"type": "RVMoney", "briefcase": "/Briefcase/Case", "moneyObject": "/Bill"}],
     "children": [{"name": "Case", "active": false}]},
    {"name": "DoubleIncome", "components": [
        {"type": "UiImage", "enabled": false}, {"type": "Button", "enabled": false},
        {"type": "BiggerAndSmaller", "enabled": false},
        {"type": "RVDoubleIncomeControl", "CountDownText": "/CountDown", "CountDownObj": "/CountDown",
         "mapButton": "/MapButton"}]},
    {"name": "CountDown", "active": false, "components": [{"type": "UiText"}]},
    {"name": "HelperSpot", "components": [{"type": "RVUnlockHelper", "vType": 4}]},
    {"name": "Counter", "components": [{"type": "CustomerPoint"}]},
    {"name": "Truck", "components": [{"type": "TruckControl"}]},
    {"name": "HiddenTruck", "active": false, "components": [{"type": "TruckControl"}]},
    {"name": "Level", "components": [{"type": "LevelManger"}]}
])";

class RewardedBoosts : public test::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The instance is static and outlives a single test, so it is cleared before the boot
        // scene creates a new one, and again in TearDown before the world is taken down.
        AdsManager::instance.reset();
        writeScene(0, R"([{"name": "DataManager", "components": [{"type": "DataManager"}]},
                         {"name": "Ads", "components": [{"type": "AdsManager"}]}])");
        // Scenes 1 and 3 hold the same objects, so a difference in behaviour between them comes
        // from the build index alone.
        writeScene(1, floorObjects);
        writeScene(3, floorObjects);
        loadNow(0);
        frames(2); // the ad service reports its initialisation
    }
    void TearDown() override {
        AdsManager::instance.reset();
        CoreFixture::TearDown();
    }
    // One frame is run after the load, so a test's clock starts one frame into the scene: 59.9 s
    // after enter() is frame 3595, not 3594.
    void enter(int buildIndex) {
        loadNow(buildIndex);
        frames(1);
    }
    // The program's frame: the ad service first (real time), then the world.
    void frames(int n) {
        // The two are interleaved one frame at a time, not run as two blocks, so a reward reaches
        // the world on the frame it is given and the time after it counts as game time.
        for (int i = 0; i < n; ++i) {
            ads_.update(static_cast<float>(frameSeconds));
            stepFrames(1);
        }
    }
    // Adding a half rounds to the nearest frame, so a product that lands just under a whole number
    // does not lose one. 39.5 s gives 2370 frames.
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    float timeScale() { return world().time().timeScale(); }

    // The component pointer is dereferenced without a check, so the path must name an object that
    // carries a T.
    template <class T> T& the(const std::string& path) { return *object(path).getComponent<T>(); }
    RVMoney& briefcase() { return the<RVMoney>("/Briefcase"); }
    RVDoubleIncomeControl& button() { return the<RVDoubleIncomeControl>("/DoubleIncome"); }
    // Visibility is read from the image, not from the object's active flag: the scene keeps the
    // object active with its image disabled, so its control can run the waits while nothing is
    // seen.
    bool buttonShown() { return object("/DoubleIncome").getComponent<platform::UiImage>()->enabled(); }
    std::int32_t wallet() { return the<MoneyManager>("/Flow").currentMoney; }
    bool doubled(const std::string& path) { return partner<CustomerPoint>(path).isDoubleIncome; }
    bool truckDoubled(const std::string& path) { return partner<TruckControl>(path).isDoubleIncome; }
};

TEST_F(RewardedBoosts, BriefcaseAppearsInTimeOpensItsMenuOnceReadyAndPays300As30Bills) {
    enter(3);
    GameObject& model = object("/Briefcase/Case");
    seconds(39.5);
    EXPECT_FALSE(model.activeSelf()); // the first wait is 40 to 79 s
    // The trigger method is called by hand; the player object never moves from its place.
    briefcase().bodyEntered(object("/Player"));
    EXPECT_FALSE(briefcase().isOpened); // nothing to walk into yet
    double waited = 39.5;
    // The 80 s bound ends the loop if the briefcase never appears, so the assertion below fails
    // instead of the test hanging.
    while (!model.activeSelf() && waited < 80.0) {
        frames(1);
        waited += frameSeconds;
    }
    ASSERT_TRUE(model.activeSelf());
    EXPECT_LT(waited, 79.1);
    briefcase().bodyEntered(object("/Player"));
    EXPECT_FALSE(briefcase().isOpened); // still popping in
    seconds(0.6);
    ASSERT_TRUE(briefcase().isReady);
    briefcase().bodyEntered(object("/Player"));
    EXPECT_TRUE(briefcase().isOpened);
    EXPECT_TRUE(object("/MoneyMenu").activeSelf());
    EXPECT_EQ(timeScale(), 0.0f);

    // Taken as a plain number before the reward, so the later comparisons are not affected by the
    // wallet changing.
    const std::int32_t before = wallet();
    the<GameManager>("/Flow").BtnTakeRVMoney();
    seconds(3.1); // the video plays in real time, then rewards
    EXPECT_EQ(wallet(), before + RVMoney::rewardMoney);
    EXPECT_EQ(countObjects("Bill"), 1 + RVMoney::rewardBills); // the template and the flying bills
    EXPECT_FALSE(object("/MoneyMenu").activeSelf());
    EXPECT_EQ(timeScale(), 1.0f);
    seconds(3.0);
    EXPECT_EQ(countObjects("Bill"), 1); // all flown home to the player
    // The whole sum was paid when the video ended. The bills are only for show, and their arrival
    // must not pay a second time.
    EXPECT_EQ(wallet(), before + RVMoney::rewardMoney);
    // Five waits of the longest length, 79 s, come to 395 s, so a routine that had started again
    // would have shown the case by now.
    seconds(400.0);
    EXPECT_FALSE(model.activeSelf()); // rewarded once: it does not come back in this scene
}

TEST_F(RewardedBoosts, SkippingOrAFailedVideoClosesTheMoneyMenuAndTheBriefcaseComesBackLater) {
    enter(3);
    // Both rounds run in one scene. The first ends with the briefcase ready again, so the second
    // finds it ready without a new wait.
    for (platform::AdMode mode : {platform::AdMode::Ready, platform::AdMode::Fail}) {
        ads_.setMode(mode);
        while (!briefcase().isReady) frames(1);
        briefcase().bodyEntered(object("/Player"));
        ASSERT_TRUE(briefcase().isOpened);
        // With a video available the offer is declined through the skip button. In the failing
        // mode it is accepted, so the menu has to be closed by the failure itself.
        if (mode == platform::AdMode::Ready) {
            the<GameManager>("/Flow").BtnSkipRVMoney();
        } else {
            the<GameManager>("/Flow").BtnTakeRVMoney();
            seconds(3.5);
        }
        EXPECT_FALSE(object("/MoneyMenu").activeSelf());
        EXPECT_EQ(timeScale(), 1.0f);
        EXPECT_FALSE(briefcase().isOpened);
        seconds(1.0);
        EXPECT_FALSE(object("/Briefcase/Case").activeSelf());
        double waited = 1.0; // the appearance routine begins anew: 40 to 79 s, then the pop
        // The count starts at the second already stepped above, and the 100 s bound keeps a
        // briefcase that never returns from hanging the test.
        while (!briefcase().isReady && waited < 100.0) {
            frames(1);
            waited += frameSeconds;
        }
        EXPECT_GT(waited, 40.0);
        EXPECT_LT(waited, 80.0);
    }
}

TEST_F(RewardedBoosts, DoubleIncomeButtonShowsFrom60sFor10sAndNeverInTheFirstFactory) {
    enter(1);
    seconds(200.0);
    EXPECT_FALSE(button().isReady);
    enter(3);
    // The checks sit just either side of each change. Counted from enter(), the button shows at 60
    // s, hides at 70 s and shows again at 190 s, and the checks fall at 59.9, 60.1, 69.9, 70.2,
    // 189.7 and 190.2 s.
    seconds(59.9);
    EXPECT_FALSE(buttonShown());
    seconds(0.2);
    EXPECT_TRUE(buttonShown());
    EXPECT_TRUE(object("/DoubleIncome").getComponent<platform::Button>()->enabled());
    seconds(9.8);
    EXPECT_TRUE(buttonShown());
    seconds(0.3);
    EXPECT_FALSE(buttonShown());
    seconds(119.5);
    EXPECT_FALSE(buttonShown()); // hidden for two waits of 60 s
    seconds(0.5);
    EXPECT_TRUE(buttonShown());
}

TEST_F(RewardedBoosts, DoubleIncomeDoublesCountersAndEveryTruckFor179sWithItsCountdownAndNotAfter) {
    enter(3);
    button().RVDoubleIncomeTapped();
    EXPECT_EQ(timeScale(), 1.0f); // not shown yet: tapping does nothing
    seconds(60.1);
    button().RVDoubleIncomeTapped();
    EXPECT_EQ(timeScale(), 0.0f);
    // Starting the video freezes the game but doubles nothing yet; the boost begins only with the
    // reward.
    EXPECT_FALSE(doubled("/Counter"));
    seconds(3.1);
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_TRUE(doubled("/Counter"));
    EXPECT_TRUE(truckDoubled("/Truck"));
    EXPECT_TRUE(truckDoubled("/HiddenTruck")); // every truck, active or not
    EXPECT_TRUE(object("/CountDown").activeSelf());
    EXPECT_FALSE(object("/MapButton").activeSelf());
    EXPECT_EQ(the<platform::UiText>("/CountDown").text, "02:59");
    // The reward also clears the controller that the ad flow held for this video.
    EXPECT_FALSE(AdsManager::instance->currentRVDBcontroller.exists());
    seconds(120.0);
    EXPECT_EQ(the<platform::UiText>("/CountDown").text, "00:59");
    EXPECT_TRUE(doubled("/Counter"));
    // 120 + 58.5 = 178.5 s after the first reading the boost still runs, and one second more takes
    // it past 179 s, which is the 02:59 shown at the start.
    seconds(58.5);
    EXPECT_TRUE(truckDoubled("/Truck"));
    seconds(1.0);
    EXPECT_FALSE(doubled("/Counter"));
    EXPECT_FALSE(truckDoubled("/Truck"));
    EXPECT_FALSE(truckDoubled("/HiddenTruck")); // a hidden truck does not keep paying double
    EXPECT_FALSE(object("/CountDown").activeSelf());
    EXPECT_TRUE(object("/MapButton").activeSelf());
    EXPECT_FALSE(button().isRunning());
}

TEST_F(RewardedBoosts, EveryBoostWaitStandsStillWhileTheGameIsFrozen) {
    enter(3);
    world().time().setTimeScale(0.0f);
    // Frames still run at time scale 0, and 300 s is longer than both the briefcase's longest wait
    // and the button's 60 s, so any wait counted in real time would show up here.
    seconds(300.0);
    EXPECT_FALSE(object("/Briefcase/Case").activeSelf());
    EXPECT_FALSE(buttonShown());
    world().time().setTimeScale(1.0f);
    seconds(100.0);
    EXPECT_TRUE(buttonShown() || button().isReady);
    // The boost is started directly, without a video, because only its countdown is under test.
    button().StartDoubleIncome();
    seconds(10.0);
    const std::int32_t left = button().timeRemain;
    world().time().setTimeScale(0.0f);
    seconds(60.0);
    EXPECT_EQ(button().timeRemain, left);
    EXPECT_TRUE(doubled("/Counter"));
}

TEST_F(RewardedBoosts, HelperSpotsVideoUnlocksTheWorkerForGoodAndWithoutAVideoNothingHappens) {
    enter(3);
    ads_.setMode(platform::AdMode::None);
    the<RVUnlockHelper>("/HelperSpot").bodyEntered(object("/Player"));
    seconds(4.0);
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_FALSE(prefs_.hasKey("Factory3helperUnlockKey"));
    ads_.setMode(platform::AdMode::Ready);
    // The same spot is entered again, which shows that the attempt without a video did not use it
    // up.
    the<RVUnlockHelper>("/HelperSpot").bodyEntered(object("/Player"));
    EXPECT_EQ(timeScale(), 0.0f);
    seconds(3.1);
    EXPECT_EQ(timeScale(), 1.0f);
    EXPECT_EQ(prefs_.getInt("Factory3helperUnlockKey", 0), 1);
    EXPECT_EQ(world().findByPath("/HelperSpot"), nullptr); // the reward removed the spot
    // The preferences outlive the scene, so the stored key hides the spot at start. Here the
    // object still exists but is inactive, whereas the reward removed it from the world.
    enter(3);                                              // a restart
    EXPECT_FALSE(object("/HelperSpot").activeSelf());

    // A spot that gives the worker without a video does so at start and goes.
    writeScene(
        4, std::string(floorObjects)
               .replace(std::string(floorObjects).find(R"("vType": 4)"), 10, R"("vType": 4, "initalUnlocked": true)"));
    // The earlier unlock was stored under factory 3's key, so the 1 read under factory 4's key can
    // only come from this start.
    enter(4);
    EXPECT_EQ(prefs_.getInt("Factory4helperUnlockKey", 0), 1);
    EXPECT_EQ(world().findByPath("/HelperSpot"), nullptr);
}

} // namespace
