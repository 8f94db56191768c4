#pragma once

#include "app/autopilot/AutopilotContext.h"

namespace bw::app {

// Boosts found in the factory: the engineer's speed-up video, the timed balloon (and the items it drops,
// picked up ahead of the usual work for a while) and the helper-unlock spot's video.
class BoostGoals final : public GoalFamily {
public:
    std::span<const GoalRank> ranks() const override;
    Choice propose(GoalRank rank, AutopilotContext& context) override;
    // A new scene: no balloon called, no helper spot tried.
    void reset();

private:
    Choice unlockHelper(AutopilotContext& context);

    double dropsUntil_ = -1.0;        // the balloon's dropped items are picked up first until then
    double inHelperSpotSince_ = -1.0; // when the player stepped into the helper spot it is trying
};

} // namespace bw::app
