#pragma once

#include "app/autopilot/AutopilotContext.h"

#include <vector>

namespace bw {
class FinishProduct;
class ResourcesItem;
} // namespace bw

namespace bw::app {

// Fetching what a taker wants now: from the machines' output stacks (full ones first), else loose items. A
// fetch under way is kept to its stack a while, and ends the frame the player carries enough.
class FetchGoals final : public GoalFamily {
public:
    std::span<const GoalRank> ranks() const override;
    Choice propose(GoalRank rank, AutopilotContext& context) override;

    // Whether `fetch` (a take-products or pick-up-item goal) has what it set out for, or the stack is full:
    // items keep coming one per step, so this is asked every frame, not only at decisions.
    static bool hasFetchedEnough(const Choice& fetch, const CollectedResources& stack);

private:
    Choice keepFetching(const AutopilotContext& context) const;
    Choice chooseFetch(const AutopilotContext& context) const;
    // The output stacks and the loose items of the scene, read once per decision for every kind asked.
    struct Supplies {
        bool outputsRead = false, looseRead = false;
        std::vector<FinishProduct*> outputs;
        std::vector<ResourcesItem*> loose; // on the floor, neither carried nor on the move, in scene order
    };
    Choice supplyOf(ResourcesType kind, const AutopilotContext& context, Supplies& supplies) const;
};

} // namespace bw::app
