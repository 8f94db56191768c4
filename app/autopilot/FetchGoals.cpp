#include "app/autopilot/FetchGoals.h"

#include "player/CollectedResources.h"
#include "player/ResourcesItem.h"
#include "production/FinishProduct.h"

namespace bw::app {

namespace {

constexpr float fetchCommitSeconds = 15.0f; // a fetch under way is kept at most this long

constexpr GoalRank fetchRanks[] = {GoalRank::KeepFetching, GoalRank::Fetch};

// The kind a stack hands out: its top item's, or the kind it was set up for.
ResourcesType stackKind(const FinishProduct& f) {
    for (auto it = f.Outputs.rbegin(); it != f.Outputs.rend(); ++it)
        if (const ResourcesType k = kindOf(*it); k != ResourcesType::None) return k;
    return f.finishProductType;
}

} // namespace

std::span<const GoalRank> FetchGoals::ranks() const {
    return fetchRanks;
}

Choice FetchGoals::propose(GoalRank rank, AutopilotContext& context) {
    if (context.stack == nullptr || !hasRoom(*context.stack)) return {};
    if (rank == GoalRank::KeepFetching) return keepFetching(context);
    if (rank == GoalRank::Fetch) return chooseFetch(context);
    return {};
}

bool FetchGoals::hasFetchedEnough(const Choice& fetch, const CollectedResources& stack) {
    if (fetch.goal != AutopilotGoal::TakeProducts && fetch.goal != AutopilotGoal::PickUpItem) return false;
    return carriedCount(stack, fetch.kind) >= fetch.limit || !hasRoom(stack);
}

// A fetch goes on to its stack while it still holds the kind and the carried count is short of the limit: an
// item of the kind picked up on the way (a pile the walk crosses) would otherwise send the player back to the
// machine with one item, and round again, for ever.
Choice FetchGoals::keepFetching(const AutopilotContext& context) const {
    const Choice& current = context.current();
    if (context.now() - context.goalSince() >= fetchCommitSeconds || current.goal != AutopilotGoal::TakeProducts ||
        context.carriedCount(current.kind) >= current.limit)
        return {};
    const platform::GameObject* target = current.target.get();
    const FinishProduct* source = target != nullptr ? target->getComponent<FinishProduct>() : nullptr;
    if (source == nullptr || source->currentLoad <= 0 || stackKind(*source) != current.kind) return {};
    // The source may still be moving (a machine's pile pops in with it, scaled about the machine): stand where
    // it is now.
    Choice still = current;
    still.spot = source->transform().position();
    return still;
}

// Where to fetch `kind`: the nearest output stack holding it (full ones first: a full output stalls its
// machine), else the nearest loose item of it.
Choice FetchGoals::supplyOf(ResourcesType kind, const AutopilotContext& context, Supplies& supplies) const {
    if (!supplies.outputsRead) {
        supplies.outputsRead = true;
        supplies.outputs = context.world.findObjectsOfType<FinishProduct>();
    }
    const std::vector<FinishProduct*>& outputs = supplies.outputs;
    const FinishProduct* f = context.nearest(outputs, [kind](const FinishProduct& o) {
        return o.currentLoad > 0 && o.currentLoad >= o.Capacity && stackKind(o) == kind;
    });
    if (f == nullptr)
        f = context.nearest(outputs,
                            [kind](const FinishProduct& o) { return o.currentLoad > 0 && stackKind(o) == kind; });
    if (f != nullptr) return choose(AutopilotGoal::TakeProducts, f);
    if (!supplies.looseRead) {
        supplies.looseRead = true;
        for (ResourcesItem* it : context.world.findObjectsOfType<ResourcesItem>())
            if (!it->isCollected && !it->isMoving && it->transform().parent() == nullptr) supplies.loose.push_back(it);
    }
    return choose(AutopilotGoal::PickUpItem, context.nearest(supplies.loose, [kind](const ResourcesItem& it) {
        return it.resourcesType == kind;
    }));
}

// Fetching, in three tiers: first what an open order still lacks (a sale), then the kind of the machine input
// with the smallest pile (the machine closest to running dry), then what a truck still wants (as much of its
// kind as fits); ties go to the nearer supply.
Choice FetchGoals::chooseFetch(const AutopilotContext& context) const {
    const std::vector<Want> wanted = context.wants();
    Supplies supplies;
    for (const bool forOrders : {true, false}) {
        Choice best;
        float bestD = std::numeric_limits<float>::max();
        int bestPile = std::numeric_limits<int>::max();
        for (const Want& w : wanted) {
            const int carried = context.carriedCount(w.kind);
            const int limit = forOrders ? w.ordered : w.ordered + w.inputRoom;
            if (carried >= limit || (!forOrders && w.inputRoom <= 0)) continue;
            if (!forOrders && w.smallestPile > bestPile) continue;
            Choice c = supplyOf(w.kind, context, supplies);
            if (c.goal == AutopilotGoal::None) continue;
            const float d = AutopilotContext::flatDistance(c.spot, context.at);
            if (!forOrders && w.smallestPile < bestPile) bestD = std::numeric_limits<float>::max();
            if (d >= bestD) continue;
            bestD = d;
            if (!forOrders) bestPile = w.smallestPile;
            c.kind = w.kind;
            c.limit = limit;
            best = c;
        }
        if (best.goal != AutopilotGoal::None) return best;
    }
    Choice best;
    float bestD = std::numeric_limits<float>::max();
    for (const Want& w : wanted) {
        const int limit = w.ordered + w.trucked;
        if (w.trucked <= 0 || context.carriedCount(w.kind) >= limit) continue;
        Choice c = supplyOf(w.kind, context, supplies);
        if (c.goal == AutopilotGoal::None) continue;
        const float d = AutopilotContext::flatDistance(c.spot, context.at);
        if (d >= bestD) continue;
        bestD = d;
        c.kind = w.kind;
        c.limit = limit;
        best = c;
    }
    return best;
}

} // namespace bw::app
