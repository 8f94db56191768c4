#include "app/autopilot/BoostGoals.h"
#include "app/autopilot/BuyGoals.h"
#include "app/autopilot/FeedGoals.h"
#include "app/autopilot/FetchGoals.h"
#include "app/autopilot/SellGoals.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>

using namespace bw::app;

// The planner asks each rank of the priority list of the family that answers it: a rank no family answers
// would silently drop its goal, and one answered twice would be asked twice.
TEST(GoalFamily, EveryRankOfThePriorityListIsAnsweredByOneFamily) {
    FetchGoals fetch;
    FeedGoals feed;
    SellGoals sell;
    BuyGoals buy;
    BoostGoals boosts;
    std::map<GoalRank, int> answers;
    for (const GoalFamily* family : std::initializer_list<const GoalFamily*>{&fetch, &feed, &sell, &buy, &boosts})
        for (GoalRank rank : family->ranks()) ++answers[rank];
    for (int r = static_cast<int>(GoalRank::CollectMoney); r <= static_cast<int>(GoalRank::WaitNearBuyZone); ++r)
        EXPECT_EQ(answers[static_cast<GoalRank>(r)], 1) << "rank " << r;
}
