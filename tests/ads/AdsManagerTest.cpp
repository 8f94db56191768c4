#include "support/SceneFixture.h"

#include "ads/AdsManager.h"
#include "ads/RVUnlockHelper.h"
#include "core/BonusControl.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/PrefsStore.h"

#include <fstream>

using namespace bw;
using platform::AdMode;
using platform::AdService;

class AdFlow : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        AdsManager::instance.reset();
        analytics.open(data.path());
        world().services().ads = &ads;
        world().services().analytics = &analytics;
    }
    void TearDown() override { AdsManager::instance.reset(); }

    // The program's frame: the ad service first (real time), then the world.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ads.update(static_cast<float>(frameSeconds));
            world().step(frameSeconds);
        }
    }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    platform::Time& clock() { return world().time(); }

    AdsManager& spawnFlow() {
        AdsManager& m = spawn<AdsManager>("Ads");
        m.androidAppKey = "app-key";
        frames(2); // start: initialise; the next update delivers initialisation completed
        return m;
    }
    std::vector<std::string> analyticsLines() {
        std::ifstream in(analytics.path());
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    bw::test::TempDir data;
    AdService ads{AdMode::Ready};
    platform::AnalyticsSink analytics;
};

TEST_F(AdFlow, InterstitialWaitsForPlayingTimeThenForCoolDownAfterAnyAd) {
    AdsManager& m = spawnFlow();
    EXPECT_TRUE(ads.isInterstitialReady());
    seconds(178);
    m.CheckIfShowISInterval();
    EXPECT_FALSE(ads.isShowing()); // not due yet
    seconds(3);
    EXPECT_TRUE(m.shouldShowInt);
    EXPECT_LE(m.currentPlaySecond, m.intTime_Normal); // counting stops once due
    seconds(100);
    EXPECT_EQ(m.currentPlaySecond, m.intTime_Normal);
    m.CheckIfShowISInterval();
    EXPECT_EQ(ads.showingKind(), platform::AdKind::Interstitial);
    frames(1);
    EXPECT_EQ(clock().timeScale(), 0.0f); // frozen while it shows
    seconds(3.1);
    EXPECT_EQ(clock().timeScale(), 1.0f);
    EXPECT_TRUE(m.inCoolDown);
    EXPECT_EQ(m.currentPlaySecond, 3); // 0 after the ad, then counting again
    // 180 s later playing time is due again, but the cool-down (scaled time) must end too.
    clock().setTimeScale(0.0f);
    seconds(200); // real time passes, scaled time does not: the cool-down holds
    EXPECT_TRUE(m.shouldShowInt);
    EXPECT_TRUE(m.inCoolDown);
    m.CheckIfShowISInterval();
    EXPECT_FALSE(ads.isShowing());
    clock().setTimeScale(1.0f);
    seconds(180);
    EXPECT_FALSE(m.inCoolDown);
    m.CheckIfShowISInterval();
    EXPECT_EQ(ads.showingKind(), platform::AdKind::Interstitial);
}

TEST_F(AdFlow, RewardedVideoFreezesTheGameAndSendsItsDesignEvent) {
    AdsManager& m = spawnFlow();
    struct Case {
        RVType type;
        const char* id;
    };
    const Case cases[] = {{RVType::Unlock_Scooter, "Unlock_Scooter"},
                          {RVType::MSU, "MSU"},
                          {RVType::RVMoney, "RVMoney"},
                          {RVType::Player_Speed, "Player_Speed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(m.IfRVReady());
        m.ShowRV(c.type);
        EXPECT_EQ(clock().timeScale(), 0.0f);
        EXPECT_TRUE(m.inCoolDown);
        EXPECT_NE(analyticsLines().back().find(std::string("\"id\":\"") + c.id + "\""), std::string::npos)
            << analyticsLines().back();
        seconds(3.1); // the video plays in real time, then rewards
        EXPECT_EQ(clock().timeScale(), 1.0f);
        EXPECT_FALSE(ads.isShowing());
    }
}

TEST_F(AdFlow, VideoEndingWithoutRewardRestoresPlay) {
    AdsManager& m = spawnFlow();
    ads.setMode(AdMode::Fail);
    frames(1);
    // The first show fails at once, the second plays and closes without a reward.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        m.ShowRV(RVType::DoubleIncome);
        EXPECT_EQ(clock().timeScale(), 0.0f);
        seconds(3.1);
        EXPECT_EQ(clock().timeScale(), 1.0f);
    }
    // A person closing a video early gets no reward, and the game goes on.
    ads.setMode(AdMode::Ready);
    frames(1);
    m.ShowRV(RVType::VIPCustomer);
    frames(30);
    ads.close();
    frames(1);
    EXPECT_EQ(clock().timeScale(), 1.0f);
}

// The service's readiness loads the bottom banner, which shows at once; with no ads to serve none loads, and
// nothing the flow does shows one.
TEST_F(AdFlow, BannerShowsAtTheBottomOnceTheServiceIsReadyAndNeverWithoutAds) {
    for (const AdMode mode : {AdMode::None, AdMode::Ready}) {
        SCOPED_TRACE(AdService::modeName(mode));
        AdService service(mode);
        world().services().ads = &service;
        int loaded = 0, failed = 0;
        service.addListener([&](const platform::AdEvent& e) {
            loaded += e.type == platform::AdEventType::BannerLoaded;
            failed += e.type == platform::AdEventType::BannerLoadFailed;
        });
        AdsManager& m = spawn<AdsManager>("Ads");
        world().step(frameSeconds); // start: the service is asked to initialise
        EXPECT_FALSE(service.isBannerVisible());
        for (int i = 0; i < 2; ++i) {
            service.update(static_cast<float>(frameSeconds));
            world().step(frameSeconds);
        }
        const bool served = mode == AdMode::Ready;
        EXPECT_EQ(loaded, served ? 1 : 0);
        EXPECT_EQ(failed, served ? 0 : 1);
        EXPECT_EQ(service.isBannerVisible(), served);
        EXPECT_EQ(service.bannerPosition(), platform::BannerPosition::Bottom);
        m.HideBanner();
        EXPECT_FALSE(service.isBannerVisible());
        m.DisplayBanner();
        EXPECT_EQ(service.isBannerVisible(), served);
        world().destroy(m.gameObject());
        world().step(frameSeconds);
        world().services().ads = &ads;
    }
}

// The smart size: the screen's width, and 32, 50 or 90 density-independent pixels tall by the screen's height.
TEST(AdServiceBanner, HeightIsTheSmartSizeForTheScreensShape) {
    struct Case {
        int width, height, pixels;
    } cases[] = {{1280, 720, 64}, {720, 1280, 100}, {1920, 1080, 96}, {1080, 1920, 150}, {1440, 1440, 128}};
    for (const Case& c : cases)
        EXPECT_EQ(AdService::bannerHeight(c.width, c.height), c.pixels) << c.width << "x" << c.height;
}

TEST_F(AdFlow, SecondCopyRemovesItselfAndTheFirstSurvivesSceneLoads) {
    AdsManager& first = spawnFlow();
    platform::GameObject& second = world().createObject("Ads");
    platform::Handle<platform::GameObject> secondHandle(&second);
    second.addComponent<AdsManager>();
    EXPECT_FALSE(secondHandle.exists());
    EXPECT_EQ(AdsManager::instance.get(), &first);
    EXPECT_TRUE(first.gameObject().isPersistent());
}

TEST_F(AdFlow, EachPurposeGrantsItsRewardWhenTheVideoEnds) {
    platform::PrefsStore prefs;
    ASSERT_TRUE(prefs.open(data.path()).ok);
    world().services().prefs = &prefs;
    spawn<LevelManger>("Level");
    BonusControl& bonus = spawn<BonusControl>("Bonus");
    AdsManager& m = spawnFlow();
    struct Case {
        RVType purpose;
        const char* key; // the stored level the reward sets
    };
    const Case cases[] = {{RVType::Unlock_Scooter, "scooterKey"},
                          {RVType::Unlock_Trolley, "trolleyKey"},
                          {RVType::Unlock_Liftfork, "liftforkKey"},
                          {RVType::Unlock_Helper, "helperUnlockKey"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        m.ShowRV(c.purpose);
        seconds(1.0);
        EXPECT_FALSE(prefs.hasKey(c.key)); // nothing is granted before the video ends
        seconds(2.2);
        EXPECT_EQ(prefs.getInt(c.key, 0), 1);
        EXPECT_EQ(clock().timeScale(), 1.0f);
    }
    bonus.FreeBonusPicked(1);
    m.ShowRV(RVType::Bonus);
    seconds(3.2);
    EXPECT_EQ(prefs.getInt("bonusplayerspeed", 0) + prefs.getInt("bonusplaycapacity", 0) +
                  prefs.getInt("bonushelperspeed", 0) + prefs.getInt("bonushelpercapacity", 0) +
                  prefs.getInt("bonusdoubleincome", 0),
              2); // the free pick and the video's bonus
}

TEST_F(AdFlow, AfterStepsCloseTheirMenusAndClearTheRegisteredSpot) {
    platform::GameObject& flowObject = world().createObject("Flow");
    flowObject.setTag("GameManager");
    GameManager& flow = flowObject.addComponent<GameManager>();
    struct Panel {
        RVType purpose;
        platform::Handle<platform::GameObject> GameManager::*field;
    };
    const Panel panels[] = {{RVType::Unlock_Scooter, &GameManager::EquipmentPanel},
                            {RVType::RVMoney, &GameManager::RVMoneyPanel},
                            {RVType::MSU, &GameManager::MachinesSpeedUpPanel}};
    for (const Panel& p : panels) flow.*(p.field) = &world().createObject("Panel");
    AdsManager& m = spawnFlow();
    for (const Panel& p : panels) {
        SCOPED_TRACE(rvTypeName(p.purpose));
        platform::GameObject* panel = (flow.*(p.field)).get();
        panel->setActive(true);
        m.ShowRV(p.purpose);
        seconds(3.2);
        EXPECT_FALSE(panel->activeSelf()); // the menu closed after the reward
        EXPECT_EQ(clock().timeScale(), 1.0f);
    }
    // The helper-unlock spot registered for the video goes once the video rewards.
    platform::GameObject& spot = world().createObject("HelperSpot");
    platform::Handle<platform::GameObject> spotHandle(&spot);
    m.ShowRV(RVType::Unlock_Helper);
    m.AddCurrentController(&spot.addComponent<RVUnlockHelper>());
    seconds(3.2);
    EXPECT_FALSE(spotHandle.exists());
    EXPECT_FALSE(m.currentRVHelpercontroller.exists());
}
