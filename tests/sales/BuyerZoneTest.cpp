/*
 * Builds a small selling zone in a simulated world and checks how it lets customers in, shares
 * them between one or two counters and pauses both for a VIP. A test sets the zone's public
 * fields, steps one frame so that set-up runs, then calls the zone directly or lets more frames
 * pass. Timings are counted in frames at 60 per second. Where a result is random, the checks use
 * ranges or shares over many calls instead of exact values.
 */
#include "SalesFixture.h"

#include "sales/BuyerZone.h"
#include "sales/CustomerPoint.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

class BuyerZoneTest : public SalesFixture {
protected:
    // Returns the zone before a frame has run, so a caller can still change fields such as
    // isReverse before set-up. PointA lies at z 0 and PointB at z 6; the position checks below
    // rest on these two places.
    BuyerZone& makeZone(bool straight, bool withB) {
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
        if (withB)
            zone.customerPoints_B = &world().createObject("CounterB", &go.transform()).addComponent<CustomerPoint>();
        return zone;
    }
};

TEST_F(BuyerZoneTest, AbsentCounterBSendsEveryoneToAAndEqualQueuesSplitEvenly) {
    BuyerZone& single = makeZone(true, false);
    stepFrames(1);
    for (int i = 0; i < 12; ++i) single.SetCustomer();
    EXPECT_EQ(single.customerPoints_A->customerLine.size(), 12u);
    EXPECT_EQ(single.customers.size(), 12u);

    BuyerZone& pair = makeZone(true, true);
    stepFrames(1);
    CustomerPoint& a = *pair.customerPoints_A;
    CustomerPoint& b = *pair.customerPoints_B;
    // A shorter queue always wins.
    a.customerLine.emplace_back(&makeCustomer().gameObject());
    // GetCustomerPoint only picks a counter and queues nobody, so the lengths stay at 1 and 0
    // through all 20 calls.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pair.GetCustomerPoint(), &b);
    a.customerLine.clear();
    int toA = 0;
    for (int i = 0; i < 2000; ++i) toA += pair.GetCustomerPoint() == &a ? 1 : 0;
    // For a fair pick the share over 2000 calls has a standard deviation of about 0.011, so 0.05
    // leaves more than four of them before chance alone fails the check.
    EXPECT_NEAR(toA / 2000.0, 0.5, 0.05);
    // Handing out keeps the two queues level.
    for (int i = 0; i < 10; ++i) pair.SetCustomer();
    EXPECT_EQ(a.customerLine.size(), 5u);
    EXPECT_EQ(b.customerLine.size(), 5u);
}

TEST_F(BuyerZoneTest, ANewCustomerStartsTenUnitsOutsideAndWalksInThroughItsOwnSpot) {
    for (bool reverse : {false, true}) {
        for (bool straight : {false, true}) {
            SCOPED_TRACE(reverse);
            SCOPED_TRACE(straight);
            BuyerZone& zone = makeZone(straight, false);
            zone.isReverse = reverse;
            stepFrames(1);
            zone.SetCustomer();
            ASSERT_EQ(zone.customers.size(), 1u);
            Customer& c = *zone.customers[0]->getComponent<Customer>();
            const glm::vec3 start = c.transform().position();
            // The start is measured from PointA at z 0: ten units towards negative z normally,
            // towards positive z in reverse.
            EXPECT_NEAR(start.z, reverse ? 10.0f : -10.0f, 1e-4f);
            EXPECT_LE(std::abs(start.x), 3.0f);
            EXPECT_EQ(c.isReverse, reverse);
            // The entry walk keeps the spot it came in by as the door to leave through.
            if (straight) {
                EXPECT_GE(c.doorPos.z, 0.0f);
                EXPECT_LE(c.doorPos.z, 3.0f);
                EXPECT_LE(std::abs(c.doorPos.x), 2.0f);
            } else {
                EXPECT_EQ(c.doorPos, glm::vec3(0.0f));
            }
            const int frames = framesUntil([&] { return c.customerStatus == CustomerStatus::Ready; });
            // The tolerance of 0.02 s is just over one frame, so the walk must take 180 frames
            // when straight and 300 otherwise, give or take one.
            EXPECT_NEAR(frames / 60.0, straight ? 3.0 : 5.0, 0.02);
            if (!straight) {
                // Taking away PointB's position leaves the offset from the meeting place, which
                // may reach 4 units in x and 2 in z.
                const glm::vec3 meeting = c.transform().position() - glm::vec3{0.0f, 0.0f, 6.0f};
                EXPECT_LE(std::abs(meeting.x), 4.0f);
                EXPECT_LE(std::abs(meeting.z), 2.0f);
            }
            world().destroy(zone.gameObject());
            world().destroy(c.gameObject());
        }
    }
}

TEST_F(BuyerZoneTest, PausingAndResumingTouchBothCountersOrOnlyA) {
    for (bool withB : {false, true}) {
        SCOPED_TRACE(withB);
        BuyerZone& zone = makeZone(false, withB);
        stepFrames(1);
        zone.VIP_Ready();
        EXPECT_TRUE(zone.customerPoints_A->isWaitingVIP);
        if (withB) {
            EXPECT_TRUE(zone.customerPoints_B->isWaitingVIP);
        }
        zone.isWaitingVIP = true;
        zone.VIPOrderCompleted();
        EXPECT_FALSE(zone.isWaitingVIP);
        // The zone's own flag drops at once, but the counters stay paused for about two seconds:
        // 119 frames are 1.98 s, and the two after them make 2.02 s.
        stepFrames(119);
        EXPECT_TRUE(zone.customerPoints_A->isWaitingVIP);
        stepFrames(2);
        EXPECT_FALSE(zone.customerPoints_A->isWaitingVIP);
        if (withB) {
            EXPECT_FALSE(zone.customerPoints_B->isWaitingVIP);
        }
        world().destroy(zone.gameObject());
    }
}

TEST_F(BuyerZoneTest, NothingSellableKeepsTheShopShutAndNoVipComesWithoutTheAdFlow) {
    BuyerZone& zone = makeZone(false, false);
    zone.VIP_appearTime = 1;
    stepFrames(60 * 5);
    EXPECT_TRUE(zone.customers.empty());
    zone.PrepareVip();
    stepFrames(60 * 3);
    EXPECT_EQ(zone.VIP_ShowCount, 0);
    EXPECT_FALSE(zone.isWaitingVIP);
}

} // namespace
