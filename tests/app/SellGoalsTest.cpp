#include "app/autopilot/SellGoals.h"

#include "core/MoneyZone.h"
#include "player/CollectedResources.h"
#include "player/ResourcesItem.h"
#include "sales/CustomerPoint.h"
#include "support/SceneFixture.h"

#include <vector>

using namespace bw;
using namespace bw::app;
using platform::GameObject;

namespace {

constexpr ResourcesType Duck = ResourcesType::Duck;
constexpr ResourcesType Robot = ResourcesType::Robot;
constexpr ResourcesType Tesla = ResourcesType::Tesla;

// The selling family asked alone, in a scene of bare components: no player object, no planner.
class SellGoalsTest : public test::SceneFixture {
protected:
    // The player's stack, carrying one item of each of `kinds`.
    CollectedResources& carrying(const std::vector<ResourcesType>& kinds) {
        CollectedResources& stack = spawn<CollectedResources>("Stack");
        stack.capacity = 10;
        for (ResourcesType kind : kinds) {
            GameObject& item = world().createObject("Item");
            item.addComponent<ResourcesItem>().resourcesType = kind;
            stack.collectedResources.emplace_back(&item);
        }
        return stack;
    }

    // A counter at `at` whose customer ordered `first` and `second`, one of each still wanted.
    CustomerPoint& counter(glm::vec3 at, ResourcesType first, ResourcesType second) {
        CustomerPoint& point = spawn<CustomerPoint>("Counter");
        point.transform().setLocalPosition(at);
        point.currentCustomer = &world().createObject("Customer");
        point.firstType = first;
        point.secondType = second;
        point.firstInputCap = point.secondInputCap = 1;
        point.isOnly1Product = false;
        point.isAvailable = true;
        return point;
    }

    Choice ask(SellGoals& family, GoalRank rank, const CollectedResources* stack, glm::vec3 at = glm::vec3(0.0f)) {
        AutopilotContext context(world(), memory, at, stack, 0, true);
        return family.propose(rank, context);
    }

    AutopilotMemory memory;
};

TEST_F(SellGoalsTest, ProposesTheCounterWhoseOrderTakesAKindCarried) {
    struct Case {
        const char* name;
        std::vector<ResourcesType> carried;
        bool secondPartServed; // the order's robot is already on the counter
        bool pausedForVip;
        bool proposed;
    };
    const Case cases[] = {
        {"carries the second kind", {Tesla, Robot}, false, false, true},
        {"carries the first kind", {Duck}, false, false, true},
        {"carries neither kind", {Tesla}, false, false, false},
        {"the carried kind's part is complete", {Robot}, true, false, false},
        {"the counter waits for a VIP", {Robot}, false, true, false},
        {"carries nothing", {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomerPoint& point = counter({3.0f, 0.0f, 4.0f}, Duck, Robot);
        if (c.secondPartServed) point.seconMats.emplace_back(&world().createObject("Robot"));
        point.isWaitingVIP = c.pausedForVip;
        const CollectedResources& stack = carrying(c.carried);
        SellGoals sell;
        const Choice choice = ask(sell, GoalRank::ServeCounter, &stack);
        if (c.proposed) {
            EXPECT_EQ(choice.goal, AutopilotGoal::ServeCounter);
            EXPECT_EQ(choice.target.get(), &point.gameObject());
            EXPECT_FLOAT_EQ(choice.spot.x, 3.0f);
            EXPECT_FLOAT_EQ(choice.spot.z, 4.0f);
        } else {
            EXPECT_EQ(choice.goal, AutopilotGoal::None);
        }
        point.gameObject().setActive(false); // out of the next case's scene
    }
}

TEST_F(SellGoalsTest, TheNearestCounterServedWinsAndAnotherRankIgnoresIt) {
    counter({-9.0f, 0.0f, 0.0f}, Duck, Robot);
    const CustomerPoint& near = counter({2.0f, 0.0f, 1.0f}, Robot, Robot);
    counter({1.0f, 0.0f, 1.0f}, Tesla, Tesla); // nearer, but orders nothing carried
    const CollectedResources& stack = carrying({Robot});
    SellGoals sell;
    EXPECT_EQ(ask(sell, GoalRank::ServeCounter, &stack).target.get(), &near.gameObject());
    EXPECT_EQ(ask(sell, GoalRank::ServeSellingPoint, &stack).goal, AutopilotGoal::None);
    EXPECT_EQ(ask(sell, GoalRank::ServeCounter, nullptr).goal, AutopilotGoal::None);
}

// A pile collects as the player walks in: one that filled while the player stood on it is stepped off (the
// goal dropped, the pile left alone a moment) so that walking back in collects it.
TEST_F(SellGoalsTest, StandingLongOnAMoneyPileStepsOffToTheNextPile) {
    const auto pile = [&](const char* name, glm::vec3 at) -> MoneyZone& {
        MoneyZone& zone = spawn<MoneyZone>(name);
        zone.transform().setLocalPosition(at);
        zone.actualAmount = 20;
        zone.moneys.emplace_back(&world().createObject("Note"));
        return zone;
    };
    const MoneyZone& near = pile("Near", {1.0f, 0.0f, 0.0f});
    const MoneyZone& far = pile("Far", {6.0f, 0.0f, 0.0f});
    SellGoals sell;
    const Choice first = ask(sell, GoalRank::CollectMoney, nullptr);
    ASSERT_EQ(first.target.get(), &near.gameObject());

    memory.current = first;
    memory.goalSince = world().time().time() - 1.0;
    EXPECT_EQ(ask(sell, GoalRank::CollectMoney, nullptr).target.get(), &near.gameObject()) << "kept while fresh";

    memory.goalSince = world().time().time() - 4.0;
    const Choice next = ask(sell, GoalRank::CollectMoney, nullptr);
    EXPECT_EQ(next.target.get(), &far.gameObject());
    EXPECT_EQ(memory.current.goal, AutopilotGoal::None) << "the goal held was dropped";
    stepFrames(70); // the pile is left alone for a second only
    EXPECT_EQ(ask(sell, GoalRank::CollectMoney, nullptr).target.get(), &near.gameObject());
}

} // namespace
