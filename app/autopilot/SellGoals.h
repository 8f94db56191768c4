#pragma once

#include "app/autopilot/AutopilotContext.h"

namespace bw::app {

// Selling: the counters' takings (money piles), the VIP waiting to be met and its order, the counters', the
// selling points' and the trucks' orders for what the player carries.
class SellGoals final : public GoalFamily {
public:
    std::span<const GoalRank> ranks() const override;
    Choice propose(GoalRank rank, AutopilotContext& context) override;

private:
    Choice collectMoney(AutopilotContext& context) const;
    Choice keepLoadingTruck(const AutopilotContext& context) const;
    Choice serve(GoalRank rank, const AutopilotContext& context) const;
    Choice loadTruck(const AutopilotContext& context) const;
};

} // namespace bw::app
