#include "app/autopilot/SellGoals.h"

#include "core/MoneyZone.h"
#include "platform/Collider.h"
#include "player/CollectedResources.h"
#include "production/Receiver.h"
#include "sales/CustomerPoint.h"
#include "sales/SellingPoint.h"
#include "sales/TruckControl.h"
#include "sales/VIPPoint.h"

namespace bw::app {

namespace {

constexpr double pileStandSeconds = 3.0; // standing longer on a pile, it steps off and back
constexpr double pileStepOffSeconds = 1.0;

constexpr GoalRank sellRanks[] = {GoalRank::CollectMoney, GoalRank::MeetVip,      GoalRank::KeepLoadingTruck,
                                  GoalRank::ServeVip,     GoalRank::ServeCounter, GoalRank::ServeSellingPoint,
                                  GoalRank::LoadTruck};

// Where the player stands to load a truck: the middle of its trigger volume, at the truck's full size (a
// truck popping in or bouncing as a box lands is scaled for a moment; its volume's place is not).
glm::vec3 loadingSpot(const TruckControl& t) {
    for (const platform::Collider* c : t.gameObject().getComponents<platform::Collider>()) {
        if (c->isTrigger) return t.transform().position() + t.transform().rotation() * c->center;
    }
    return t.transform().position();
}

// Whether a machine input that takes `kind` is below its working pile.
bool isInputLow(const platform::World& world, ResourcesType kind) {
    for (const Receiver* rc : world.findObjectsOfType<Receiver>()) {
        if (!rc->enabled() || !rc->gameObject().activeInHierarchy() || rc->inEffect || !rc->accepts(kind)) continue;
        const auto& pile = kind == rc->firstType ? rc->firstInputs : rc->secondInputs;
        if (static_cast<int>(pile.size()) < workingPile) return true;
    }
    return false;
}

} // namespace

std::span<const GoalRank> SellGoals::ranks() const {
    return sellRanks;
}

Choice SellGoals::propose(GoalRank rank, AutopilotContext& context) {
    switch (rank) {
    case GoalRank::CollectMoney:
        return collectMoney(context);
    case GoalRank::MeetVip:
        // A VIP waiting at its counter pauses the shop: step up to it (the menu then takes or skips it).
        return choose(AutopilotGoal::MeetVip, context.nearestOfType<VIPPoint>([](const VIPPoint& vp) {
            return vp.isWaitingPlayer && !vp.isWaitingDecision;
        }));
    case GoalRank::KeepLoadingTruck:
        return keepLoadingTruck(context);
    case GoalRank::LoadTruck:
        return loadTruck(context);
    default:
        return serve(rank, context);
    }
}

Choice SellGoals::collectMoney(AutopilotContext& context) const {
    // A pile collects when the player walks in: standing on one that filled meanwhile, step off and back.
    if (context.isOn(AutopilotGoal::CollectMoney) && context.now() - context.goalSince() > pileStandSeconds) {
        context.leaveAlone(context.current().target, context.now() + pileStepOffSeconds);
        context.dropGoal();
    }
    return choose(AutopilotGoal::CollectMoney, context.nearestOfType<MoneyZone>([](const MoneyZone& m) {
        return m.actualAmount > 0 && !m.moneys.empty();
    }));
}

// At a truck's bay it stays until the truck is loaded or it carries none of the truck's kind.
Choice SellGoals::keepLoadingTruck(const AutopilotContext& context) const {
    if (context.stack == nullptr || context.current().goal != AutopilotGoal::LoadTruck) return {};
    const platform::GameObject* target = context.current().target.get();
    const TruckControl* truck = target != nullptr ? target->getComponent<TruckControl>() : nullptr;
    if (truck != nullptr && truckRoom(*truck, truck->goodsType) > 0 && context.carries(truck->goodsType))
        return context.current();
    return {};
}

Choice SellGoals::serve(GoalRank rank, const AutopilotContext& context) const {
    const CollectedResources* stack = context.stack;
    if (stack == nullptr || stack->count() == 0) return {};
    if (rank == GoalRank::ServeVip)
        return choose(AutopilotGoal::ServeVip, context.nearestOfType<VIPPoint>([&](const VIPPoint& vp) {
            return (vipRoom(vp, vp.firstType) > 0 && context.carries(vp.firstType)) ||
                   (vipRoom(vp, vp.secondType) > 0 && context.carries(vp.secondType));
        }));
    if (rank == GoalRank::ServeCounter)
        return choose(AutopilotGoal::ServeCounter, context.nearestOfType<CustomerPoint>([&](const CustomerPoint& cp) {
            // A counter paused for a VIP takes nothing.
            if (!cp.currentCustomer.exists() || cp.isWaitingVIP) return false;
            const bool first =
                static_cast<int>(cp.firstMats.size()) < cp.firstInputCap && context.carries(cp.firstType);
            const bool second =
                static_cast<int>(cp.seconMats.size()) < cp.secondInputCap && context.carries(cp.secondType);
            return first || second;
        }));
    if (rank == GoalRank::ServeSellingPoint)
        return choose(AutopilotGoal::ServeSellingPoint,
                      context.nearestOfType<SellingPoint>([&](const SellingPoint& sp) {
                          return sp.currentCustomer.exists() && !sp.isSoldOut &&
                                 static_cast<int>(sp.firstMats.size()) < sp.maxGoods && context.carries(sp.goodsType);
                      }));
    return {};
}

// A truck that wants a kind carried, unless a counter wants it more (served above); a machine input low on the
// kind comes first too, so a truck never starves the line it feeds.
Choice SellGoals::loadTruck(const AutopilotContext& context) const {
    const CollectedResources* stack = context.stack;
    if (stack == nullptr || stack->count() == 0) return {};
    const TruckControl* t = context.nearestOfType<TruckControl>([&](const TruckControl& tc) {
        return truckRoom(tc, tc.goodsType) > 0 && context.carries(tc.goodsType) &&
               !isInputLow(context.world, tc.goodsType);
    });
    if (t == nullptr) return {};
    Choice ch = choose(AutopilotGoal::LoadTruck, t);
    ch.spot = loadingSpot(*t);
    return ch;
}

} // namespace bw::app
