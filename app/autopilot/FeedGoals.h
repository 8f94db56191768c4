#pragma once

#include "app/autopilot/AutopilotContext.h"

namespace bw::app {

// Where carried items go when no order takes them: the machine inputs that accept them, else the trash bin
// for what nothing in the factory takes (or a full stack nothing wants now).
class FeedGoals final : public GoalFamily {
public:
    std::span<const GoalRank> ranks() const override;
    Choice propose(GoalRank rank, AutopilotContext& context) override;

private:
    Choice feedMachine(const AutopilotContext& context);
    Choice emptyIntoTrash(const AutopilotContext& context) const;

    int feedTurns_ = 0; // turns from one machine input straight to another, with nothing else between
};

} // namespace bw::app
