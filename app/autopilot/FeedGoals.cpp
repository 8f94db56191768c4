#include "app/autopilot/FeedGoals.h"

#include "helpers/Trash.h"
#include "player/CollectedResources.h"
#include "production/FinishProduct.h"
#include "production/Receiver.h"

namespace bw::app {

namespace {

constexpr int feedTurnsBeforeHold = 4; // turns between machine inputs before the one walked to is held

constexpr GoalRank feedRanks[] = {GoalRank::FeedMachine, GoalRank::EmptyIntoTrash};

// Whether some machine input or some counter of the factory takes `kind` (a counter orders what the sellable
// output stacks hold).
bool isTakenAnywhere(const platform::World& world, ResourcesType kind) {
    if (kind == ResourcesType::None) return true;
    for (const Receiver* rc : world.findObjectsOfType<Receiver>())
        if (rc->firstType == kind || rc->secondType == kind) return true;
    for (const FinishProduct* f : world.findObjectsOfType<FinishProduct>())
        if (f->isSellable && f->finishProductType == kind) return true;
    return false;
}

// Whether an open order or a machine input's room wants a kind the stack holds.
bool wantsAnyCarried(const AutopilotContext& context) {
    for (const Want& w : context.wants())
        if ((w.ordered > 0 || w.inputRoom > 0) && context.carries(w.kind)) return true;
    return false;
}

} // namespace

std::span<const GoalRank> FeedGoals::ranks() const {
    return feedRanks;
}

Choice FeedGoals::propose(GoalRank rank, AutopilotContext& context) {
    if (context.stack == nullptr || context.stack->count() == 0) return {};
    if (rank == GoalRank::FeedMachine) return feedMachine(context);
    if (rank == GoalRank::EmptyIntoTrash) return emptyIntoTrash(context);
    return {};
}

// An input below its working pile first (so that two machines of a kind both run), then any.
Choice FeedGoals::feedMachine(const AutopilotContext& context) {
    const auto receivers = context.world.findObjectsOfType<Receiver>();
    const auto feedable = [&](const Receiver& rc, bool onlyLow) {
        const auto takes = [&](ResourcesType k, const std::vector<platform::Handle<platform::GameObject>>& pile) {
            return context.carries(k) && rc.accepts(k) && (!onlyLow || static_cast<int>(pile.size()) < workingPile);
        };
        return !rc.inEffect && (takes(rc.firstType, rc.firstInputs) || takes(rc.secondType, rc.secondInputs));
    };
    // Turning from one input to another again and again without doing anything else means the walk to each
    // passes nearer the other (the nearest is measured as the crow flies): after a few turns the input walked
    // to is kept while it still takes what is carried in the same tier.
    const Choice& current = context.current();
    Receiver* kept = nullptr;
    if (current.goal == AutopilotGoal::FeedMachine && current.target.exists() &&
        !context.isShunned(current.target.get()) && current.target->activeInHierarchy())
        if (Receiver* rc = current.target->getComponent<Receiver>(); rc != nullptr && rc->enabled()) kept = rc;
    if (kept == nullptr) feedTurns_ = 0;
    const bool holdInput = kept != nullptr && feedTurns_ >= feedTurnsBeforeHold;
    Receiver* r = context.nearest(receivers, [&](const Receiver& rc) { return feedable(rc, true); });
    if (r != nullptr && holdInput && feedable(*kept, true)) r = kept;
    if (r == nullptr) {
        r = context.nearest(receivers, [&](const Receiver& rc) { return feedable(rc, false); });
        if (r != nullptr && holdInput && feedable(*kept, false)) r = kept;
    }
    if (r != nullptr && kept != nullptr && r != kept) ++feedTurns_;
    return choose(AutopilotGoal::FeedMachine, r);
}

// The top item goes first into a bin; so only an item that nothing takes is carried there, or a full stack of
// which nothing is wanted now (it would wait for ever for an order of its kind). Once at the bin it goes on
// while nothing carried is wanted: a stack filled in passing would otherwise send it back to the bin for every
// single item.
Choice FeedGoals::emptyIntoTrash(const AutopilotContext& context) const {
    const CollectedResources& stack = *context.stack;
    const bool emptying = context.current().goal == AutopilotGoal::EmptyIntoTrash;
    if (isTakenAnywhere(context.world, kindOf(stack.collectedResources.back())) &&
        !((!hasRoom(stack) || emptying) && !wantsAnyCarried(context)))
        return {};
    return choose(AutopilotGoal::EmptyIntoTrash, context.nearestOfType<Trash>([](const Trash&) { return true; }));
}

} // namespace bw::app
