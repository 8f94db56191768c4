#include "app/autopilot/BuyGoals.h"

#include "core/BuyZone.h"
#include "support/SceneFixture.h"

using namespace bw;
using namespace bw::app;

namespace {

// The spending family asked alone, in a scene of bare buy zones.
class BuyGoalsTest : public test::SceneFixture {
protected:
    BuyZone& zone(const char* name, glm::vec3 at, int price) {
        BuyZone& z = spawn<BuyZone>(name);
        z.transform().setLocalPosition(at);
        z.requiredNum_First = price;
        return z;
    }

    Choice ask(GoalRank rank, int money, glm::vec3 at = glm::vec3(0.0f)) {
        AutopilotContext context(world(), memory, at, nullptr, money, true);
        return buy.propose(rank, context);
    }

    AutopilotMemory memory;
    BuyGoals buy;
};

// A zone is walked to once the wallet holds its whole remaining price (the nearest such); once paying has
// begun it goes on while there is any money.
TEST_F(BuyGoalsTest, PaysTheNearestZoneTheWalletCoversAndGoesOnOnceBegun) {
    const BuyZone& dear = zone("Dear", {2.0f, 0.0f, 0.0f}, 100);
    const BuyZone& cheap = zone("Cheap", {9.0f, 0.0f, 0.0f}, 50);
    BuyZone& paid = zone("Paid", {1.0f, 0.0f, 0.0f}, 10);
    paid.isFull = true;

    EXPECT_EQ(ask(GoalRank::PayBuyZone, 40).goal, AutopilotGoal::None);
    EXPECT_EQ(ask(GoalRank::PayBuyZone, 60).target.get(), &cheap.gameObject());
    const Choice both = ask(GoalRank::PayBuyZone, 120);
    ASSERT_EQ(both.target.get(), &dear.gameObject());

    memory.current = both;
    EXPECT_EQ(ask(GoalRank::PayBuyZone, 30).target.get(), &dear.gameObject());
    EXPECT_EQ(ask(GoalRank::PayBuyZone, 0).goal, AutopilotGoal::None);
}

// Short of money it waits beside the nearest open zone, on the side it came from, outside the volume.
TEST_F(BuyGoalsTest, WaitsBesideTheNearestOpenZone) {
    zone("Far", {20.0f, 0.0f, 0.0f}, 100);
    const BuyZone& near = zone("Near", {4.0f, 0.0f, 0.0f}, 500);
    const Choice wait = ask(GoalRank::WaitNearBuyZone, 0, {4.0f, 0.0f, -5.0f});
    ASSERT_EQ(wait.goal, AutopilotGoal::WaitNearBuyZone);
    EXPECT_EQ(wait.target.get(), &near.gameObject());
    EXPECT_NEAR(wait.spot.x, 4.0f, 1e-4f);
    EXPECT_NEAR(wait.spot.z, -2.0f, 1e-4f);
}

} // namespace
