/*
 * Exercises a selling point: how its customers line up, which goods it takes from the player, what
 * it pays and how the next customer gets a turn. Most tests call bodyStays directly, as if the
 * player stood in the volume for one physics step, while the last one goes through real colliders.
 * The first frame after makeSellingPoint builds the line, so tests step once before they look at
 * customers. After a sale the next customer needs half a second, which is why tests step 31 frames
 * between sales.
 */
#include "SalesFixture.h"

#include "core/MoneyZone.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/Rigidbody.h"
#include "sales/SalesLayout.h"
#include "sales/SellingPoint.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

constexpr ResourcesType Duck = ResourcesType::Duck;
constexpr ResourcesType Robot = ResourcesType::Robot;
constexpr ResourcesType Tesla = ResourcesType::Tesla;

class SellingPointTest : public SalesFixture {
protected:
    // All settings are made before the first frame, when the line is built from them. maxGoods is
    // the size of the first order only, as later orders are drawn at random. The point itself
    // stays at the origin while the head of the line is at (2, 0, 1), so positions measured from
    // the wrong object would show up.
    SellingPoint& makeSellingPoint(int numOfCustomer, int maxGoods = 3, float standMargin = 1.0f) {
        GameObject& go = world().createObject("SellingPoint");
        SellingPoint& point = go.addComponent<SellingPoint>();
        point.goodsType = Duck;
        point.maxGoods = maxGoods;
        point.isFastStacking = true;
        point.customer = &customerTemplate();
        point.numOfCustomer = numOfCustomer;
        point.standMargin = standMargin;
        GameObject& spot = world().createObject("FirstQ");
        spot.transform().setPosition({2.0f, 0.0f, 1.0f});
        point.firstQPoint = &spot;
        GameObject& bubble = world().createObject("Bubble", &go.transform());
        point.firstBubble = &bubble;
        GameObject& label = world().createObject("Label", &go.transform());
        point.RequireNumText = &label;
        GameObject& sign = world().createObject("SoldOut", &go.transform());
        point.soldOutSign = &sign;
        return point;
    }

    // The pile is optional: tests that skip this call still sell goods, but have no amount to
    // check.
    MoneyZone& addMoneyPile(SellingPoint& point) {
        GameObject& pile = world().createObject("MoneyZone", &point.transform());
        point.MoneyZone = &pile;
        return pile.addComponent<MoneyZone>();
    }
};

TEST_F(SellingPointTest, TheStraightLineRunsBackFromTheHeadAlongPlusZAndTheCrowdSpreadsBehindIt) {
    SellingPoint& line = makeSellingPoint(4, 3, 1.5f);
    stepFrames(1);
    ASSERT_EQ(line.customers.size(), 4u);
    EXPECT_EQ(line.currentCustomer.get(), line.customers[0].get());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        GameObject* c = line.customers[static_cast<std::size_t>(i)].get();
        ASSERT_NE(c, nullptr);
        // With a margin of 1.5 the four customers stand at z 1, 2.5, 4 and 5.5.
        expectNear(c->transform().position(), {2.0f, 0.0f, 1.0f + 1.5f * i});
        // The head of the line faces the other way from those waiting behind it.
        const glm::quat facing = i == 0 ? platform::quatIdentity : platform::quatFromEuler({0.0f, 180.0f, 0.0f});
        EXPECT_NEAR(platform::quatAngle(c->transform().rotation(), facing), 0.0f, 1e-3f);
        EXPECT_EQ(c->getComponent<Customer>()->customerStatus, CustomerStatus::Entering);
    }

    SellingPoint& crowd = makeSellingPoint(6, 3, 0.75f);
    // Has to be set before the next frame, which places the customers.
    crowd.sellingPointType = SellingPointType::Messy;
    stepFrames(1);
    expectNear(crowd.customers[0]->transform().position(), {2.0f, 0.0f, 1.0f});
    for (int i = 1; i < 6; ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 p = crowd.customers[static_cast<std::size_t>(i)]->transform().position() - glm::vec3{2, 0, 1};
        EXPECT_LE(std::abs(p.x), 0.75f * i + 1e-4f);
        // The bounds are 0.5 and 1.25 times the margin of 0.75, per place: customer 4 stands
        // between 1.5 and 3.75 behind the head.
        EXPECT_GE(-p.z, 0.375f * i - 1e-4f);
        EXPECT_LE(-p.z, 0.9375f * i + 1e-4f);
    }
}

TEST_F(SellingPointTest, OnlyItsKindIsHandedOverExactlyMaxGoodsAtRisingHeights) {
    Player& player = makePlayer();
    SellingPoint& point = makeSellingPoint(3, 3);
    stepFrames(1);
    carry(player, {Duck, Robot, Duck, Tesla, Duck, Duck, Robot});
    GameObject* head = point.currentCustomer.get();
    ASSERT_NE(head, nullptr);
    // Goods are taken from the top of the stack, passing over other kinds, so the ducks at 5, 4
    // and 2 go and the one at 0 stays. The pointers are collected first because the indices shift
    // as items leave.
    std::vector<GameObject*> expectedOrder = {stackOf(player).collectedResources[5].get(),
                                              stackOf(player).collectedResources[4].get(),
                                              stackOf(player).collectedResources[2].get()};

    // Twice as many calls as the order needs: once three ducks are handed over, the other calls
    // must take nothing, although a fourth duck is still on the stack.
    for (int i = 0; i < 6; ++i) point.bodyStays(player.gameObject());
    EXPECT_EQ(kindsOf(stackOf(player)), (std::vector<ResourcesType>{Duck, Robot, Tesla, Robot}));
    ASSERT_EQ(head->transform().childCount(), 3);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        platform::Transform* item = head->transform().child(n - 1);
        EXPECT_EQ(&item->gameObject(), expectedOrder[static_cast<std::size_t>(n - 1)]);
        // Heights are 1.5, 2.0 and 2.5, in the order the items were received.
        expectNear(item->localPosition(), {0.0f, 1.0f + 0.5f * n, 0.5f});
    }
    EXPECT_EQ(head->getComponent<Customer>()->customerStatus, CustomerStatus::Done);
    EXPECT_FALSE(point.firstBubble->activeSelf());
    EXPECT_FALSE(point.RequireNumText->activeSelf());

    // Half a second later the next customer shows a new order.
    stepFrames(29);
    EXPECT_FALSE(point.firstBubble->activeSelf());
    stepFrames(2);
    EXPECT_TRUE(point.firstBubble->activeSelf());
    EXPECT_EQ(point.currentCustomer.get(), point.customers[1].get());
    EXPECT_TRUE(point.firstMats.empty());
    EXPECT_GE(point.maxGoods, 3);
    EXPECT_LE(point.maxGoods, 9);
}

TEST_F(SellingPointTest, TheLineStepsForward075AfterEachSaleWhateverTheSpacing) {
    Player& player = makePlayer();
    // The spacing of 1.5 is deliberately not 0.75. One sale moves the second customer from z 2.5
    // to 1.75, not all the way to the head's place at z 1.
    SellingPoint& point = makeSellingPoint(4, 1, 1.5f);
    stepFrames(1);
    std::vector<glm::vec3> before;
    for (const auto& c : point.customers) before.push_back(c->transform().position());
    carry(player, {Duck});
    point.bodyStays(player.gameObject());
    // One second covers the half second pause and the quarter second step.
    stepFrames(60);
    // Starts at 1 because the customer at 0 has been served and is leaving.
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectNear(point.customers[static_cast<std::size_t>(i)]->transform().position(),
                   before[static_cast<std::size_t>(i)] + glm::vec3{0.0f, 0.0f, -0.75f});
    }
}

TEST_F(SellingPointTest, NewOrdersAskForThreeToNine) {
    SellingPoint& point = makeSellingPoint(1, 4);
    stepFrames(1);
    EXPECT_EQ(point.maxGoods, 4); // the first order is the scene's
    std::vector<int> seen(10, 0);
    // There are seven possible sizes, so each comes up about 100 times in 700 draws and a missing
    // one is practically ruled out.
    for (int i = 0; i < 700; ++i) {
        point.ResetOrder();
        // These stop the test on a bad value, which also keeps the index into the ten counters
        // within range.
        ASSERT_GE(point.maxGoods, 3);
        ASSERT_LE(point.maxGoods, 9);
        ++seen[static_cast<std::size_t>(point.maxGoods)];
    }
    for (int n = 3; n <= 9; ++n) EXPECT_GT(seen[static_cast<std::size_t>(n)], 0) << n;
}

TEST_F(SellingPointTest, EachSalePaysThirtyToNinetyNineNeverDoubledAndTheLastSaleLeavesThePointSoldOut) {
    Player& player = makePlayer();
    SellingPoint& point = makeSellingPoint(5, 1);
    const MoneyZone& money = addMoneyPile(point);
    stepFrames(1);
    for (int sale = 0; sale < 5; ++sale) {
        SCOPED_TRACE(sale);
        // Calling the next customer draws a new order of 3 to 9, so it is set back to let a single
        // duck complete the sale.
        point.maxGoods = 1;
        const int before = money.actualAmount;
        carry(player, {Duck});
        point.bodyStays(player.gameObject());
        const int paid = money.actualAmount - before;
        EXPECT_GE(paid, 30);
        EXPECT_LE(paid, 99);
        stepFrames(31);
    }
    EXPECT_TRUE(point.isSoldOut);
    EXPECT_TRUE(point.soldOutSign->activeSelf());
    EXPECT_FALSE(point.firstBubble->activeSelf());
    const int total = money.actualAmount;
    // Once sold out, neither goods on offer nor a call for the next customer may have an effect:
    // the duck stays on the stack, no money is added and the bubble stays hidden.
    carry(player, {Duck});
    point.bodyStays(player.gameObject());
    point.NextCustomer();
    stepFrames(31);
    EXPECT_EQ(stackOf(player).count(), 1);
    EXPECT_EQ(money.actualAmount, total);
    EXPECT_FALSE(point.firstBubble->activeSelf());
}

TEST_F(SellingPointTest, WithoutStackingMoneyTheLineWaitsForTheMoneyPileToCallTheNext) {
    Player& player = makePlayer();
    SellingPoint& point = makeSellingPoint(2, 1);
    point.isStackingMoney = false;
    stepFrames(1);
    carry(player, {Duck, Duck});
    point.bodyStays(player.gameObject());
    stepFrames(60);
    // With isStackingMoney off, a sale does not bring up the next customer, even after a full
    // second.
    EXPECT_EQ(point.customerIndex, 0);
    point.bodyStays(player.gameObject());
    // The served customer takes no second duck while the line waits.
    EXPECT_EQ(stackOf(player).count(), 1);
    // Takes the part of the money pile, which makes this call in the game.
    point.NextCustomer();
    stepFrames(31);
    point.bodyStays(player.gameObject());
    // The new order asks for at least three, so this duck is accepted without completing it, and
    // the index stays at 1.
    EXPECT_EQ(stackOf(player).count(), 0);
    EXPECT_EQ(point.customerIndex, 1);
}

} // namespace

namespace {

TEST_F(SellingPointTest, ThePlayerStandingInTheVolumeIsServedOneItemPerPhysicsStepAlsoThroughAnUntaggedPartCollider) {
    for (bool throughPart : {false, true}) {
        SCOPED_TRACE(throughPart);
        Player& player = makePlayer();
        GameObject& body = player.gameObject();
        // Inactive while it is put together, so that body, collider and position are all in place
        // when it is switched on.
        body.setActive(false);
        auto& rb = body.addComponent<platform::Rigidbody>();
        rb.isKinematic = true;
        rb.useGravity = false;
        if (throughPart) {
            // The scooter's collider: a child object without the tag, moving with the player's body.
            GameObject& part = world().createObject("CarCollider", &body.transform());
            part.addComponent<platform::BoxCollider>().size = {1.0f, 1.0f, 1.0f};
        } else {
            body.addComponent<platform::CapsuleCollider>();
        }
        body.transform().setPosition({30.0f, 0.0f, 0.0f});
        body.setActive(true);

        SellingPoint& point = makeSellingPoint(2, 3);
        GameObject& volume = point.gameObject();
        volume.setActive(false);
        auto& box = volume.addComponent<platform::BoxCollider>();
        box.isTrigger = true;
        box.size = {3.0f, 2.0f, 3.0f};
        volume.setActive(true);
        stepFrames(2);
        carry(player, {Duck, Duck, Duck, Duck});
        stepFrames(10);
        EXPECT_EQ(stackOf(player).count(), 4); // far away: nothing

        body.transform().setPosition({0.0f, 0.0f, 0.0f});
        // A frame of 1/60 s holds at most one physics step of 0.02 s: at most one item per frame.
        int carried = stackOf(player).count();
        // Eight frames are 0.13 seconds, or at least six physics steps: enough for the three
        // ordered ducks, but too short for the next order to start. That is why firstMats still
        // holds all three afterwards.
        for (int frame = 0; frame < 8; ++frame) {
            stepFrames(1);
            // This allows a frame without a hand-over but fails if two items go in the same frame.
            EXPECT_GE(stackOf(player).count(), carried - 1);
            carried = stackOf(player).count();
        }
        // Four ducks were carried and three ordered, so one must remain.
        EXPECT_EQ(stackOf(player).count(), 1);
        EXPECT_EQ(point.firstMats.size(), 3u);
        world().destroy(body);
        world().destroy(volume);
        for (const auto& c : point.customers)
            if (c.exists()) world().destroy(*c.get());
        stepFrames(1);
    }
}

} // namespace
