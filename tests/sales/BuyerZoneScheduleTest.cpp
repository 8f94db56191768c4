/*
 * Plays a shop's buyer zone forward frame by frame and checks when customers and VIP visits begin,
 * stop and resume. Each test builds its zone by hand, adds a product and an ad flow where it needs
 * them, then counts 60 frames to the second. Where ads matter, the factory scene is loaded before
 * anything is spawned, and time moves through the helper that also advances the simulated ad
 * service. The expected times are ranges where the zone picks its delays at random.
 */
#include "SalesFixture.h"

#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "platform/AdService.h"
#include "production/FinishProduct.h"
#include "sales/BuyerZone.h"
#include "sales/CustomerPoint.h"
#include "sales/VIPPoint.h"

using namespace bw;
using namespace bw::test;
using platform::AdMode;
using platform::AdService;
using platform::GameObject;

namespace {

// A shop with something to sell from the start, in a factory scene of a chosen build index, with the ad
// flow over a simulated ad service.
class BuyerZoneScheduleTest : public SalesFixture {
protected:
    // The ads manager is reached through a static instance, so it is cleared before and after each
    // test; one left set would carry over into the next. The world is given this fixture's ad
    // service, which the tests then switch between modes.
    void SetUp() override {
        AdsManager::instance.reset();
        world().services().ads = &ads;
    }
    void TearDown() override { AdsManager::instance.reset(); }

    // The three scenes are alike and empty, so the build index (0 to 2) is the only thing that can
    // change the zone's behaviour.
    void enterFactory(int buildIndex) {
        writeContent("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json"]})");
        for (const char* name : {"a", "b", "c"})
            writeContent(std::string("scenes/") + name + ".json", R"({"name": "Factory", "objects": []})");
        std::string error;
        ASSERT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
    }

    // The ad service moves first, so the world's step sees this frame's ad state. It gets the full
    // frame time even while the world's time scale is 0.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ads.update(static_cast<float>(frameSeconds));
            world().step(frameSeconds);
        }
    }

    void spawnAdFlow() {
        AdsManager& m = spawn<AdsManager>("Ads");
        m.androidAppKey = "app-key";
    }

    void sellSomething() {
        FinishProduct& out = spawn<FinishProduct>("Out");
        out.finishProductType = ResourcesType::Duck;
        out.isSellable = true;
    }

    // Everything the zone uses hangs below it except the customer and VIP templates, and points A
    // and B lie 6 units apart along z. Only counter A is set.
    BuyerZone& makeZone(bool straight = false) {
        GameObject& go = world().createObject("BuyerZone");
        BuyerZone& zone = go.addComponent<BuyerZone>();
        zone.IsStraightLine = straight;
        zone.customerObj = &customerTemplate();
        GameObject& a = world().createObject("PointA", &go.transform());
        a.transform().setPosition({0.0f, 0.0f, 0.0f});
        GameObject& b = world().createObject("PointB", &go.transform());
        b.transform().setPosition({0.0f, 0.0f, 6.0f});
        zone.PointA = &a.transform();
        zone.PointB = &b.transform();
        zone.customerPoints_A = &world().createObject("CounterA", &go.transform()).addComponent<CustomerPoint>();
        GameObject& vip = world().createObject("VIPPoint", &go.transform());
        // Inactive from the start, so that a test can tell a visit has begun by the point turning
        // active.
        vip.setActive(false);
        vip.addComponent<VIPPoint>().VIPObj = &vipTemplate();
        zone._VIPPoint = &vip;
        return zone;
    }

    GameObject& vipTemplate() {
        writeContent("templates/customers/Vip.json",
                     R"({"name": "Vip", "tag": "Customer", "components": [{"type": "VIPCustomer"}]})");
        std::string error;
        GameObject* t = world().getTemplate("customers/Vip", error);
        EXPECT_NE(t, nullptr) << error;
        return *t;
    }

    AdService ads{AdMode::Ready};
};

TEST_F(BuyerZoneScheduleTest, TheShopOpensATenthOfASecondAfterStartWithAFirstCustomerAndASecondWithout) {
    for (bool straight : {false, true}) {
        for (bool withFirst : {false, true}) {
            SCOPED_TRACE(straight);
            SCOPED_TRACE(withFirst);
            sellSomething();
            BuyerZone& zone = makeZone(straight);
            Customer* first = nullptr;
            if (withFirst) {
                // Starts inactive: the wait below ends at the first customer found, and must not
                // end on this one before the shop opens.
                first = &makeCustomer({30.0f, 0.0f, 30.0f});
                first->gameObject().setActive(false);
                zone.withFirstCustomer = true;
                zone.firstCustomer = &first->gameObject();
            }
            stepFrames(1); // start
            // A counter of the straight layout takes its head off the waiting list: count the walkers instead.
            const int frames = framesUntil([&] { return !world().findObjectsOfType<Customer>().empty(); });
            // One frame of slack either way: 5 to 7 frames with a first customer, 59 to 61
            // without.
            EXPECT_NEAR(frames / 60.0, withFirst ? 0.1 : 1.0, 1.0 / 60.0 + 1e-9);
            if (withFirst) {
                ASSERT_EQ(zone.customers.size(), 2u); // the first customer, then the routine's first at once
                EXPECT_EQ(zone.customers[0].get(), &first->gameObject());
                EXPECT_TRUE(first->gameObject().activeSelf());
                EXPECT_FALSE(zone.withFirstCustomer);
                EXPECT_FLOAT_EQ(zone.refreshTime, 1.0f);
                // Counted from the opening, not from the start of the zone.
                const int ready = framesUntil([&] { return first->customerStatus == CustomerStatus::Ready; });
                EXPECT_NEAR(ready / 60.0, straight ? 1.0 : 3.0, 0.02);
                if (straight) {
                    ASSERT_FALSE(zone.customerPoints_A->customerLine.empty());
                    EXPECT_EQ(zone.customerPoints_A->customerLine[0].get(), &first->gameObject());
                }
            } else {
                EXPECT_EQ(world().findObjectsOfType<Customer>().size(), 1u);
            }
            // All four passes share one world. The extra step lets the destruction take effect, so
            // the next pass counts no old customers.
            for (GameObject* go : world().rootObjects()) world().destroy(*go);
            stepFrames(1);
        }
    }
}

TEST_F(BuyerZoneScheduleTest, CustomersKeepComingAtRandomIntervalsUpToTheMaximumWaiting) {
    sellSomething();
    BuyerZone& zone = makeZone();
    zone.maxCustomers = 3;
    zone.genInterval = 2.0f;
    stepFrames(1);
    // One second to the opening and a frame to spare.
    stepFrames(61);
    ASSERT_EQ(zone.customers.size(), 1u);
    // The next ones come 1 to 3 s apart; then the waiting list is full.
    const int second = framesUntil([&] { return zone.customers.size() == 2; });
    EXPECT_GE(second, 60 - 1);
    EXPECT_LE(second, 180 + 1);
    // Far longer than the one gap of at most 3 s still needed, so this also shows that the list
    // stops at three.
    stepFrames(60 * 20);
    EXPECT_EQ(zone.customers.size(), 3u);
    // A VIP visit stops new customers.
    zone.customers.pop_back();
    // With a place just freed, only this flag can hold the count at two; the 10 s that follow
    // outlast the longest gap.
    zone.isWaitingVIP = true;
    stepFrames(60 * 10);
    EXPECT_EQ(zone.customers.size(), 2u);
}

TEST_F(BuyerZoneScheduleTest, AVipComesTwoAndAHalfToAlmostFourMinutesAfterTheShopOpensButNeverInTheFirstFactory) {
    for (int buildIndex : {1, 2}) {
        SCOPED_TRACE(buildIndex);
        enterFactory(buildIndex);
        spawnAdFlow();
        sellSomething();
        BuyerZone& zone = makeZone();
        frames(61); // open
        // Stops two frames short of 150 s after the opening; the next 75 s take it to about 225 s,
        // by when the visit must have begun.
        frames(60 * 150 - 2);
        EXPECT_EQ(zone.VIP_ShowCount, 0);
        frames(60 * 75);
        EXPECT_EQ(zone.VIP_ShowCount, buildIndex == 1 ? 0 : 1);
        EXPECT_EQ(zone.isWaitingVIP, buildIndex != 1);
        EXPECT_EQ(zone._VIPPoint->activeSelf(), buildIndex != 1);
    }
}

TEST_F(BuyerZoneScheduleTest,
       WithoutAReadyVideoTheVipIsTriedEveryTwentySecondsAndSkippingSchedulesTheNextUpToTheMaximum) {
    enterFactory(2);
    spawnAdFlow();
    sellSomething();
    BuyerZone& zone = makeZone();
    // Shortens the wait to 10 to 14 s. With the opening at 1 s, the first try falls at 11 to 15 s,
    // while no video is ready, and the retry at 31 to 35 s. The checks at about 28 s and 37 s lie
    // on either side of it.
    zone.VIP_appearTime = 10;
    frames(2);
    ads.setMode(AdMode::None);
    frames(60 * 16); // 10 to 14 s after opening
    EXPECT_EQ(zone.VIP_ShowCount, 0);
    ads.setMode(AdMode::Ready);
    frames(60 * 12); // the next try is 20 s after the failed one, not before
    EXPECT_EQ(zone.VIP_ShowCount, 0);
    frames(60 * 9);
    ASSERT_EQ(zone.VIP_ShowCount, 1);
    EXPECT_TRUE(zone.isWaitingVIP);

    // Called by hand in place of a VIP reaching the counter. Skipping clears the zone's own flag
    // at once, while the counter's is checked two seconds later.
    zone.VIP_Ready();
    EXPECT_TRUE(zone.customerPoints_A->isWaitingVIP);
    zone.SkipVIP();
    EXPECT_FALSE(zone.isWaitingVIP);
    frames(60 * 2 + 1);
    EXPECT_FALSE(zone.customerPoints_A->isWaitingVIP);
    frames(60 * 16);
    ASSERT_EQ(zone.VIP_ShowCount, 2);
    zone.SkipVIP();
    // A minute is over four times the longest wait, so a third visit would have shown.
    frames(60 * 60);
    EXPECT_EQ(zone.VIP_ShowCount, 2); // at most Max_VIPShowUp per scene
}

} // namespace

namespace {

TEST_F(BuyerZoneScheduleTest, TakingTheVipShowsItsVideoOrWithoutOneSkipsItAndClosesTheMenu) {
    enterFactory(2);
    spawnAdFlow();
    GameObject& flowObject = world().createObject("GameManager");
    flowObject.setTag("GameManager");
    GameManager& flow = flowObject.addComponent<GameManager>();
    GameObject& panel = world().createObject("VIPPanel");
    flow.VIPPanel = &panel;
    BuyerZone& zone = makeZone();
    frames(3);

    // Set by hand, so the test needs no wait for a visit.
    zone.isWaitingVIP = true;
    zone.TakeVIP();
    EXPECT_TRUE(ads.isShowing()); // the rewarded video for the VIP
    EXPECT_TRUE(zone.isWaitingVIP);
    // One 60 s step on the service alone ends the video without moving the world; the two frames
    // after it let the world respond.
    ads.update(60.0f); // the video runs out; no VIP is waiting at the point, so no order opens
    frames(2);

    ads.setMode(AdMode::None);
    frames(2);
    // The menu stops time, so the checks below also show that taking the VIP without a video
    // starts it again.
    flow.ShowVIPMenu();
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    zone.TakeVIP();
    EXPECT_FALSE(zone.isWaitingVIP);
    EXPECT_FALSE(panel.activeSelf());
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    // Only that the call is pending is checked; it is not run here.
    EXPECT_TRUE(zone.isInvoking("ResumeNormalCustomer"));
}

} // namespace
