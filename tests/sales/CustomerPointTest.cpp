/*
 * Tests a shop counter from the arrival of its customer to the sale. Most tests skip the queue:
 * they write an order straight into the counter, give the player a stack and call bodyStays, where
 * one call hands over at most one item. Two tests instead run a zone, its waiting list and the
 * counter together over many frames to see who is called and where the others stand. The last
 * group loads scenes by build index, because what follows a sale depends on that index.
 */
#include "SalesFixture.h"

#include "core/MoneyZone.h"
#include "platform/TextLabel.h"
#include "sales/BuyerZone.h"
#include "sales/CustomerOrder.h"
#include "sales/CustomerPoint.h"
#include "sales/SalesLayout.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

constexpr ResourcesType Duck = ResourcesType::Duck;
constexpr ResourcesType Robot = ResourcesType::Robot;
constexpr ResourcesType Tesla = ResourcesType::Tesla;

// Holds the shared steps for serving one customer by hand, so that a test can choose the exact
// order instead of taking a random one.
class CustomerPointTest : public SalesFixture {
protected:
    /// A counter with its bubbles, fast stacking, and a customer standing at it.
    CustomerPoint& makeCounter() {
        GameObject& go = world().createObject("Counter");
        CustomerPoint& point = go.addComponent<CustomerPoint>();
        point.isFastStacking = true;
        // The bubbles start hidden, so a bubble seen active later was switched on by the counter
        // itself.
        for (auto* field : {&point.SingleProBubble, &point.DoubleProBubble}) {
            GameObject& bubble = world().createObject("Bubble", &go.transform());
            bubble.setActive(false);
            *field = &bubble;
        }
        for (auto* field : {&point.SingleProBubbleText, &point.DoubleProBubble_Text_1, &point.DoubleProBubble_Text_2}) {
            GameObject& label = world().createObject("Label", &go.transform());
            label.addComponent<platform::TextLabel>();
            *field = &label;
        }
        return point;
    }

    // Puts the counter in the state of having a customer with a known order, without a queue or a
    // draw. It also drops what an earlier order left in the item lists and the stack count, so it
    // can be called again on the same counter. SetGraphic comes last because the bubbles have to
    // show the order just written.
    Customer& serve(CustomerPoint& point, const CustomerOrder& order) {
        Customer& customer = makeCustomer({0.0f, 0.0f, 2.0f});
        point.currentCustomer = &customer.gameObject();
        point.firstType = order.firstType;
        point.secondType = order.secondType;
        point.firstInputCap = order.firstInputCap;
        point.secondInputCap = order.secondInputCap;
        point.isOnly1Product = order.isOnly1Product;
        point.firstMats.clear();
        point.seconMats.clear();
        point.currentStackNum = 0;
        point.isAvailable = true;
        point.SetGraphic();
        return customer;
    }

    /// The number a label shows.
    static int shown(const CustomerPoint::ObjectRef& label) {
        // std::stoi throws when the text does not begin with a number, so a label that was never
        // filled in fails the test too.
        return std::stoi(label->getComponent<platform::TextLabel>()->text);
    }
};

TEST_F(CustomerPointTest, ATwoKindOrderTurnsIntoAOneKindOrderForWhateverRemains) {
    struct Case {
        const char* name;
        std::initializer_list<ResourcesType> carried; // bottom first; the top is handed over first
        // Calls to bodyStays needed to finish one of the two kinds, at one item per call.
        int handOver;
        ResourcesType remainingKind;
        int remaining;
    };
    // The order: two ducks (first kind) and one robot (second kind).
    const Case cases[] = {
        {"first kind delivered first", {Robot, Duck, Duck}, 2, Robot, 1},
        {"second kind delivered first", {Duck, Duck, Robot}, 1, Duck, 2},
    };
    // In the first case two calls take the ducks off the top, and the robot left over moves up to
    // become the first kind with 1 to go. In the second case one call takes the robot, and Duck
    // simply stays the first kind with 2 to go.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player& player = makePlayer();
        CustomerPoint& point = makeCounter();
        stepFrames(1);
        serve(point, {Duck, Robot, 2, 1, false});
        EXPECT_TRUE(point.DoubleProBubble->activeSelf());
        carry(player, c.carried);

        for (int i = 0; i < c.handOver; ++i) point.bodyStays(player.gameObject());
        EXPECT_TRUE(point.isOnly1Product);
        EXPECT_EQ(point.firstType, c.remainingKind);
        EXPECT_FALSE(point.DoubleProBubble->activeSelf());
        EXPECT_TRUE(point.SingleProBubble->activeSelf());
        EXPECT_EQ(shown(point.SingleProBubbleText), c.remaining);
        EXPECT_TRUE(point.currentCustomer.exists());

        // The rest completes the order by the one-kind path: the customer walks out.
        const platform::Handle<GameObject> customer = point.currentCustomer;
        // The copied handle is needed from here on: completing the order empties
        // point.currentCustomer, while the checks below still have to reach the customer who left.
        for (int i = 0; i < c.remaining; ++i) point.bodyStays(player.gameObject());
        EXPECT_EQ(stackOf(player).count(), 0);
        EXPECT_FALSE(point.currentCustomer.exists());
        EXPECT_FALSE(point.isAvailable);
        EXPECT_FALSE(point.SingleProBubble->activeSelf());
        EXPECT_EQ(customer->getComponent<Customer>()->customerStatus, CustomerStatus::Done);
        // Both kinds share one pile in the customer's arms: the third item sits at 2.31 whichever kind it is.
        const auto& children = customer->transform().children();
        ASSERT_EQ(children.size(), 3u);
        // Places in the pile count from 1 and the children from 0, hence n - 1. The children are
        // expected in the order in which the items were handed over.
        for (int n = 1; n <= 3; ++n)
            expectNear(children[static_cast<std::size_t>(n - 1)]->localPosition(), counterItemPosition(n));
        EXPECT_NEAR(children[2]->localPosition().y, 2.31f, 1e-4f);
        world().destroy(point.gameObject());
        world().destroy(player.gameObject());
        stepFrames(1);
    }
}

// One order for two ducks lasts through the whole test. The player delivers the first duck; the
// second is refused during the VIP wait and finally comes from the cashier.
TEST_F(CustomerPointTest, OnlyWantedItemsAreTakenTopmostFirstAndAWaitingVipKeepsThePlayerButNotACashier) {
    Player& player = makePlayer();
    CustomerPoint& point = makeCounter();
    GameObject& cashier = world().createObject("Cashier");
    cashier.setTag("Worker");
    CollectedResources& cashierStack = cashier.addComponent<CollectedResources>();
    cashierStack.isFastStacking = true;
    stepFrames(1);
    serve(point, {Duck, ResourcesType::None, 2, 0, true});
    carry(player, {Duck, Tesla, Robot});

    point.bodyStays(player.gameObject());
    // The search goes down from the top past Robot and Tesla, which the order does not want, and
    // takes the duck at the bottom. The other two keep their order.
    EXPECT_EQ(kindsOf(stackOf(player)), (std::vector<ResourcesType>{Tesla, Robot}));
    point.bodyStays(player.gameObject());
    EXPECT_EQ(stackOf(player).count(), 2); // nothing more it wants
    // One of two ducks has been delivered, so a duck is still wanted, while a robot never was part
    // of this order.
    EXPECT_TRUE(point.CheckIfOrderStillValid(Duck));
    EXPECT_FALSE(point.CheckIfOrderStillValid(Robot));

    point.WaitVIP();
    EXPECT_FALSE(point.SingleProBubble->activeSelf());
    carry(player, {Duck});
    point.bodyStays(player.gameObject());
    // Two leftovers and the new duck make three: the duck is wanted, but the VIP wait keeps the
    // player from handing it over.
    EXPECT_EQ(stackOf(player).count(), 3);
    // A body that is not the player is never served through the volume either.
    point.FinishWaitVIP();
    EXPECT_TRUE(point.SingleProBubble->activeSelf());
    point.bodyStays(cashier);
    EXPECT_EQ(stackOf(player).count(), 3);

    point.WaitVIP();
    platform::GameObject& duck = world().createObject("Item");
    duck.addComponent<ResourcesItem>().resourcesType = Duck;
    cashierStack.AddResouces(&duck);
    // Takes the duck although the VIP wait is on again. It is the second of two, so this single
    // call also completes the order.
    point.CheckResourcesFromWorker(&cashier);
    EXPECT_EQ(cashierStack.count(), 0);
    EXPECT_FALSE(point.currentCustomer.exists()); // the cashier completed the order
}

TEST_F(CustomerPointTest, WithIntervalAtMostOneItemIsTakenPerPause) {
    Player& player = makePlayer();
    CustomerPoint& point = makeCounter();
    point.withInterval = true;
    point.interval = 0.05f;
    stepFrames(1);
    // Five are ordered and four carried, so neither a full order nor an empty stack can be what
    // stops the second call; only the pause of 0.05 s is left.
    serve(point, {Duck, ResourcesType::None, 5, 0, true});
    carry(player, {Duck, Duck, Duck, Duck});
    point.bodyStays(player.gameObject());
    point.bodyStays(player.gameObject());
    EXPECT_EQ(point.firstMats.size(), 1u);
    stepFrames(2); // 0.033 s
    point.bodyStays(player.gameObject());
    EXPECT_EQ(point.firstMats.size(), 1u);
    stepFrames(2); // 0.067 s
    point.bodyStays(player.gameObject());
    EXPECT_EQ(point.firstMats.size(), 2u);
}

TEST_F(CustomerPointTest, ASalePaysThirtyToNinetyNineAndTwiceThatDuringDoubleIncome) {
    GameObject& pile = world().createObject("MoneyZone");
    MoneyZone& money = pile.addComponent<MoneyZone>();
    Player& player = makePlayer();
    CustomerPoint& point = makeCounter();
    point.MoneyZone = &pile;
    stepFrames(1);
    for (bool doubled : {false, true}) {
        SCOPED_TRACE(doubled);
        point.isDoubleIncome = doubled;
        // Both start values lie outside the possible sales on the far side, so the first sale
        // replaces them.
        int lowest = 1000;
        int highest = 0;
        for (int i = 0; i < 60; ++i) {
            // The same pile takes in all 120 sales of the two rounds, so the flag is cleared
            // before each one and a sale is read as the change in the amount, not as the total.
            money.isMax = false;
            const int before = money.actualAmount;
            serve(point, {Duck, ResourcesType::None, 1, 0, true});
            carry(player, {Duck});
            point.bodyStays(player.gameObject());
            const int sale = money.actualAmount - before;
            ASSERT_GE(sale, doubled ? 60 : 30);
            ASSERT_LE(sale, doubled ? 198 : 99);
            if (doubled) {
                // Doubling a whole number gives an even one. A separate draw between 60 and 198
                // would sooner or later give an odd sale and fail here.
                ASSERT_EQ(sale % 2, 0);
            }
            lowest = std::min(lowest, sale);
            highest = std::max(highest, sale);
        }
        // Shows that the sales really spread over the range. If the 70 amounts from 30 to 99 are
        // equally likely, 15 of them lie below 45 and 14 above 85, so 60 sales missing either end
        // is a matter of about one in a million. The doubled limits are the same ones times two.
        EXPECT_LT(lowest, doubled ? 90 : 45);
        EXPECT_GT(highest, doubled ? 170 : 85);
    }
}

TEST_F(CustomerPointTest, TheStraightQueueLinesUpFourBehindTheServedCustomerWhoStayLinedUpUntilItMovesOn) {
    GameObject& zoneObject = world().createObject("BuyerZone");
    BuyerZone& zone = zoneObject.addComponent<BuyerZone>();
    zone.IsStraightLine = true;
    GameObject& counter = world().createObject("Counter", &zoneObject.transform());
    CustomerPoint& point = counter.addComponent<CustomerPoint>();
    GameObject& spot = world().createObject("FirstQ", &counter.transform());
    spot.transform().setPosition({0.0f, 0.0f, 0.0f});
    point.firstQPoint = &spot;
    stepFrames(1); // set-up: the zone starts with an empty waiting list, the counter runs its queue
    // Only the zone was told to be straight; the counter must have taken the setting over during
    // set-up.
    ASSERT_TRUE(point.isStriaghtLine);
    std::vector<Customer*> queue;
    for (int i = 0; i < 6; ++i) {
        Customer& c = makeCustomer({3.6f, 0.0f, -2.0f * static_cast<float>(i)});
        // Does by hand what an arrival needs: the customer is ready, stands in the zone's waiting
        // list and is handed to the counter with its door position. The waiting list is filled
        // after the first frame because set-up empties it.
        c.customerStatus = CustomerStatus::Ready;
        zone.customers.emplace_back(&c.gameObject());
        point.ReceiveCustomers(&c.gameObject(), {9.0f, 0.0f, 0.0f});
        queue.push_back(&c);
    }
    EXPECT_EQ(queue[0]->doorPos, glm::vec3(9.0f, 0.0f, 0.0f));
    // The line holds the served customer and four behind, so the sixth has to stay exactly where
    // it stands now.
    const glm::vec3 sixth = queue[5]->transform().position();
    // 61 frames are one second and one frame, the longest the counter may take to notice the head
    // of the queue.
    EXPECT_LE(framesUntil([&] { return point.currentCustomer.exists(); }), 61);
    EXPECT_EQ(point.currentCustomer.get(), &queue[0]->gameObject());
    EXPECT_EQ(zone.customers.size(), 5u);                       // the head left the waiting list
    EXPECT_EQ(queue[0]->customerStatus, CustomerStatus::Ready); // sent only in the next pass

    stepFrames(60 * 6);
    expectNear(queue[0]->transform().position(), {0.0f, 0.0f, 0.0f}, 0.0f);
    EXPECT_EQ(queue[0]->customerStatus, CustomerStatus::Taking);
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        // The places are 1.25 apart, from -1.25 for the first in line to -5 for the fourth. The
        // tolerance of zero demands that a customer stops exactly on its place.
        expectNear(queue[static_cast<std::size_t>(i)]->transform().position(), {0.0f, 0.0f, -1.25f * i}, 0.0f);
        EXPECT_EQ(queue[static_cast<std::size_t>(i)]->customerStatus, CustomerStatus::LinningUp);
    }
    expectNear(queue[5]->transform().position(), sixth, 0.0f);
    EXPECT_FALSE(point.isAvailable); // nothing to sell: no order, the counter stays closed

    // The head is served and walks out: everyone moves one place on.
    queue[0]->customerStatus = CustomerStatus::Done;
    // Repeats by hand the end of a sale. The served customer must be out of the line and no longer
    // current before NextCustomer runs, so that the second customer is then the head.
    point.customerLine.erase(point.customerLine.begin());
    point.currentCustomer = {};
    point.NextCustomer();
    // Checked before a frame passes: the four who were lined up must be ready again at once, or
    // they would not set off for their new places.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(queue[static_cast<std::size_t>(i)]->customerStatus, CustomerStatus::Ready);
    stepFrames(60 * 6);
    expectNear(queue[1]->transform().position(), {0.0f, 0.0f, 0.0f}, 0.0f);
    for (int i = 2; i <= 5; ++i) {
        SCOPED_TRACE(i);
        // With i - 1 the third customer moves from -2.5 to -1.25, and the sixth, left out until
        // now, takes the free place at -5.
        expectNear(queue[static_cast<std::size_t>(i)]->transform().position(), {0.0f, 0.0f, -1.25f * (i - 1)}, 0.0f);
    }
}

TEST_F(CustomerPointTest, TheCrowdCounterCallsTheNearestWaitingCustomer) {
    GameObject& zoneObject = world().createObject("BuyerZone");
    BuyerZone& zone = zoneObject.addComponent<BuyerZone>();
    GameObject& counter = world().createObject("Counter", &zoneObject.transform());
    counter.transform().setPosition({0.0f, 0.0f, 0.0f});
    CustomerPoint& point = counter.addComponent<CustomerPoint>();
    Customer& far = makeCustomer({0.0f, 0.0f, 8.0f});
    // Stands closest at distance 1 but is not made ready like the other three, so it must be
    // passed over.
    Customer& nearButEntering = makeCustomer({0.0f, 0.0f, 1.0f});
    Customer& near = makeCustomer({3.0f, 0.0f, 3.0f});
    Customer& alsoNear = makeCustomer({-3.0f, 0.0f, 3.0f});
    for (Customer* c : {&far, &near, &alsoNear}) c->customerStatus = CustomerStatus::Ready;
    stepFrames(1); // set-up: the zone starts with an empty waiting list
    for (Customer* c : {&far, &nearButEntering, &near, &alsoNear}) zone.customers.emplace_back(&c->gameObject());
    // Both near customers are about 4.24 away and the far one 8. The tie goes to the one that
    // comes first in the list, so the order of the list matters here.
    EXPECT_EQ(point.GetClosestCustomer(zone.customers, counter.transform()), &near.gameObject());
    // The pause is orderTime + [-1, 5) s, then a look every second.
    const int frames = framesUntil([&] { return point.currentCustomer.exists(); }, 60 * 12);
    // The limits are five and ten seconds with two frames to spare. The search runs up to twelve,
    // so a late call is still found and then fails the upper limit.
    EXPECT_GE(frames, 60 * 5 - 2);
    EXPECT_LE(frames, 60 * 10 + 2);
    EXPECT_EQ(point.currentCustomer.get(), &near.gameObject());
    // Unlike in the straight queue, the called customer is already on its way in the frame in
    // which it becomes current.
    EXPECT_EQ(near.customerStatus, CustomerStatus::Taking);
    EXPECT_EQ(zone.customers.size(), 3u);
}

} // namespace

namespace {

// Adds real scene loading to the counter tests, for behaviour that depends on the build index.
class CustomerPointSaleTest : public CustomerPointTest {
protected:
    void enterFactory(int buildIndex) {
        // The position in this list is the build index: 1 loads b and 2 loads c. The scenes are
        // empty and share one name, so the index is what tells them apart.
        writeContent("build.json", R"({"scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json"]})");
        for (const char* name : {"a", "b", "c"})
            writeContent(std::string("scenes/") + name + ".json", R"({"name": "Factory", "objects": []})");
        std::string error;
        ASSERT_TRUE(world().loadSceneNow(buildIndex, error)) << error;
    }
};

TEST_F(CustomerPointSaleTest, ADoubledSaleShowsItsEffectAndOutsideTheFirstFactoryTheAdFlowIsAskedASecondLater) {
    for (int buildIndex : {1, 2}) {
        for (bool doubled : {false, true}) {
            SCOPED_TRACE(buildIndex);
            SCOPED_TRACE(doubled);
            // Comes before the round creates its objects. The count of markers below also relies
            // on the copy from an earlier doubled round being gone by then.
            enterFactory(buildIndex);
            GameObject& effect = world().createObject("DoubleIncomeMarker");
            effect.setActive(false);
            Player& player = makePlayer();
            CustomerPoint& point = makeCounter();
            point.transform().setPosition({4.0f, 0.0f, 4.0f});
            point.isDoubleIncome = doubled;
            point.doubleIncomeEffect = &effect;
            stepFrames(1);
            // An order for a single duck, so the one bodyStays call below completes the sale.
            serve(point, {Duck, ResourcesType::None, 1, 0, true});
            carry(player, {Duck});
            point.bodyStays(player.gameObject());

            int markers = 0;
            for (GameObject* go : world().rootObjects()) {
                // The counter shows a copy under the same name, so the hidden template itself has
                // to be left out of the count. With the counter at (4, 0, 4) the copy belongs two
                // units up and two towards negative z.
                if (go == &effect || go->name() != "DoubleIncomeMarker") continue;
                ++markers;
                expectNear(go->transform().position(), {4.0f, 2.0f, 2.0f});
            }
            EXPECT_EQ(markers, doubled ? 1 : 0);
            // Only asks whether the delayed call is pending right after the sale; no frame is
            // stepped, so the call itself does not run here.
            EXPECT_EQ(point.isInvoking("CheckIfShowAds"), buildIndex != 1);
        }
    }
}

} // namespace
