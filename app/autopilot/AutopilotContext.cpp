/*
 * Answers two questions for the autopilot: what the player carries, and how many items of each
 * kind the scene can still take. The free functions work on one object at a time: kindOf() reads
 * an item's kind, and the room functions give the free places at one counter, selling point, VIP
 * or truck. wants() runs the room functions over the scene's objects and adds the results up by
 * kind, with the receivers' input piles beside them. The context reads the stack once and answers
 * from that reading afterwards, while the free carries() and carriedCount() look at the stack anew
 * on each call.
 */
#include "app/autopilot/AutopilotContext.h"

#include "ads/AdsManager.h"
#include "player/CollectedResources.h"
#include "player/ResourcesItem.h"
#include "production/Receiver.h"
#include "sales/CustomerPoint.h"
#include "sales/SellingPoint.h"
#include "sales/TruckControl.h"
#include "sales/VIPPoint.h"

#include <algorithm>

namespace bw::app {

using platform::GameObject;
using platform::Handle;

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// goal added without a name.
const char* autopilotGoalName(AutopilotGoal goal) {
    switch (goal) {
    case AutopilotGoal::None:
        return "none";
    case AutopilotGoal::PressButton:
        return "press-button";
    case AutopilotGoal::CollectMoney:
        return "collect-money";
    case AutopilotGoal::PayBuyZone:
        return "pay-buy-zone";
    case AutopilotGoal::PaySecretary:
        return "pay-secretary";
    case AutopilotGoal::VisitUpgradeSpot:
        return "visit-upgrade-spot";
    case AutopilotGoal::VisitEquipment:
        return "visit-equipment-spot";
    case AutopilotGoal::EmptyIntoTrash:
        return "empty-into-trash";
    case AutopilotGoal::ServeCounter:
        return "serve-counter";
    case AutopilotGoal::ServeSellingPoint:
        return "serve-selling-point";
    case AutopilotGoal::MeetVip:
        return "meet-vip";
    case AutopilotGoal::ServeVip:
        return "serve-vip";
    case AutopilotGoal::MeetEngineer:
        return "meet-engineer";
    case AutopilotGoal::CallBalloon:
        return "call-balloon";
    case AutopilotGoal::UnlockHelper:
        return "unlock-helper";
    case AutopilotGoal::LoadTruck:
        return "load-truck";
    case AutopilotGoal::FeedMachine:
        return "feed-machine";
    case AutopilotGoal::TakeProducts:
        return "take-products";
    case AutopilotGoal::PickUpItem:
        return "pick-up-item";
    case AutopilotGoal::WaitNearBuyZone:
        return "wait-near-buy-zone";
    case AutopilotGoal::Idle:
        return "idle";
    }
    // Reached only by a value that has no case above.
    return "?";
}

// An entry stops counting once game time reaches its end, though it stays in the list. With
// several entries for one object the latest end decides: with ends at 40 and 55, the object is
// still shunned at 50.
bool AutopilotContext::isShunned(const GameObject* go) const {
    const double t = now();
    return std::any_of(memory_.shunned.begin(), memory_.shunned.end(),
                       [&](const auto& s) { return s.first.get() == go && s.second > t; });
}

// Takes a point in game time, not a duration, since isShunned() compares it with now(). Earlier
// entries for the target are kept, so a second call can lengthen the shunning but not shorten it.
void AutopilotContext::leaveAlone(const Handle<GameObject>& target, double untilGameSeconds) {
    memory_.shunned.emplace_back(target, untilGameSeconds);
}

const std::vector<ResourcesType>& AutopilotContext::carriedKinds() const {
    if (!carriedRead_) {
        // Set before reading, so an empty or null stack also counts as read. Items added to the
        // stack later don't show in this context.
        carriedRead_ = true;
        if (stack != nullptr)
            for (const Handle<GameObject>& h : stack->collectedResources) carriedKinds_.push_back(kindOf(h));
    }
    return carriedKinds_;
}

bool AutopilotContext::carries(ResourcesType kind) const {
    const std::vector<ResourcesType>& kinds = carriedKinds();
    // Items whose kind can't be read are in the list as None, so without this test asking for None
    // would find them.
    return kind != ResourcesType::None && std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

int AutopilotContext::carriedCount(ResourcesType kind) const {
    const std::vector<ResourcesType>& kinds = carriedKinds();
    return kind == ResourcesType::None ? 0 : static_cast<int>(std::count(kinds.begin(), kinds.end(), kind));
}

std::vector<Want> AutopilotContext::wants() const {
    std::vector<Want> out;
    // Finds the kind's entry or appends one. The reference points into the vector, and a later
    // append may move its elements, so use it before calling entry again.
    const auto entry = [&out](ResourcesType kind) -> Want& {
        for (Want& w : out)
            if (w.kind == kind) return w;
        out.push_back(Want{kind});
        return out.back();
    };
    for (const CustomerPoint* cp : world.findObjectsOfType<CustomerPoint>()) {
        if (!cp->enabled() || !cp->gameObject().activeInHierarchy() || cp->isWaitingVIP) continue;
        // orderRoom counts both parts of an order of one kind at once, so each kind is asked once.
        if (const int room = orderRoom(*cp, cp->firstType); room > 0) entry(cp->firstType).ordered += room;
        if (cp->secondType != cp->firstType)
            if (const int room = orderRoom(*cp, cp->secondType); room > 0) entry(cp->secondType).ordered += room;
    }
    for (const SellingPoint* sp : world.findObjectsOfType<SellingPoint>()) {
        if (!sp->enabled() || !sp->gameObject().activeInHierarchy()) continue;
        if (const int room = sellingRoom(*sp, sp->goodsType); room > 0) entry(sp->goodsType).ordered += room;
    }
    for (const TruckControl* t : world.findObjectsOfType<TruckControl>()) {
        if (!t->enabled() || !t->gameObject().activeInHierarchy()) continue;
        if (const int room = truckRoom(*t, t->goodsType); room > 0) entry(t->goodsType).trucked += room;
    }
    for (const VIPPoint* vp : world.findObjectsOfType<VIPPoint>()) {
        if (!vp->enabled() || !vp->gameObject().activeInHierarchy()) continue;
        if (const int room = vipRoom(*vp, vp->firstType); room > 0) entry(vp->firstType).ordered += room;
        if (vp->secondType != vp->firstType)
            if (const int room = vipRoom(*vp, vp->secondType); room > 0) entry(vp->secondType).ordered += room;
    }
    for (const Receiver* rc : world.findObjectsOfType<Receiver>()) {
        if (!rc->enabled() || !rc->gameObject().activeInHierarchy() || rc->inEffect) continue;
        const auto pile = [&](ResourcesType k, const std::vector<Handle<GameObject>>& items, int cap) {
            if (k == ResourcesType::None || !rc->accepts(k)) return;
            // The entry is made even when the pile has no room left, unlike the orders above,
            // because smallestPile has to be recorded for full piles too.
            Want& w = entry(k);
            // With a workingPile of 6 and a cap of 20, a pile of 4 adds room for 2. A pile of 9
            // adds 0, not -3, so it doesn't eat into the room of other receivers.
            const int have = static_cast<int>(items.size());
            // Inputs are kept at a working pile, not filled to a large capacity.
            w.inputRoom += std::max(0, std::min(cap, workingPile) - have);
            w.smallestPile = std::min(w.smallestPile, have);
        };
        pile(rc->firstType, rc->firstInputs, rc->firstInputCap);
        if (rc->secondType != rc->firstType) pile(rc->secondType, rc->secondInputs, rc->secondInputCap);
    }
    return out;
}

bool isVideoReady() {
    AdsManager* ads = AdsManager::instance.get();
    return ads != nullptr && ads->IfRVReady();
}

// A handle with no object behind it, or an object without a ResourcesItem, gives None, which the
// carry checks treat as matching nothing.
ResourcesType kindOf(const Handle<GameObject>& item) {
    const GameObject* go = item.get();
    const ResourcesItem* r = go != nullptr ? go->getComponent<ResourcesItem>() : nullptr;
    return r != nullptr ? r->resourcesType : ResourcesType::None;
}

bool carries(const CollectedResources& stack, ResourcesType kind) {
    if (kind == ResourcesType::None) return false;
    return std::any_of(stack.collectedResources.begin(), stack.collectedResources.end(),
                       [kind](const Handle<GameObject>& h) { return kindOf(h) == kind; });
}

int carriedCount(const CollectedResources& stack, ResourcesType kind) {
    if (kind == ResourcesType::None) return 0;
    return static_cast<int>(std::count_if(stack.collectedResources.begin(), stack.collectedResources.end(),
                                          [kind](const Handle<GameObject>& h) { return kindOf(h) == kind; }));
}

// Either the flag or the count alone is enough to refuse another item.
bool hasRoom(const CollectedResources& stack) {
    return !stack.isFull && stack.count() < stack.capacity;
}

// Room exists only while a customer stands at an available counter. If both parts ask for the same
// kind, with caps 4 and 3 and 1 and 0 items delivered, the result is 3 + 3 = 6. Each part is
// clamped at zero by itself, so an overfilled one doesn't reduce the other.
int orderRoom(const CustomerPoint& cp, ResourcesType kind) {
    if (!cp.isAvailable || !cp.currentCustomer.exists() || kind == ResourcesType::None) return 0;
    int room = 0;
    if (kind == cp.firstType) room += std::max(0, cp.firstInputCap - static_cast<int>(cp.firstMats.size()));
    if (!cp.isOnly1Product && kind == cp.secondType)
        room += std::max(0, cp.secondInputCap - static_cast<int>(cp.seconMats.size()));
    return room;
}

// Follows the same rules as orderRoom(), including the sum when both parts share a kind, which is
// why wants() asks about the second kind only if it differs.
int vipRoom(const VIPPoint& vp, ResourcesType kind) {
    if (!vp.isAvailable || !vp.currentVIP.exists() || kind == ResourcesType::None) return 0;
    int room = 0;
    if (kind == vp.firstType) room += std::max(0, vp.firstInputCap - static_cast<int>(vp.firstMats.size()));
    if (!vp.isOnly1Product && kind == vp.secondType)
        room += std::max(0, vp.secondInputCap - static_cast<int>(vp.seconMats.size()));
    return room;
}

int sellingRoom(const SellingPoint& sp, ResourcesType kind) {
    if (!sp.currentCustomer.exists() || sp.isSoldOut || kind != sp.goodsType) return 0;
    return std::max(0, sp.maxGoods - static_cast<int>(sp.firstMats.size()));
}

// None while the truck is full, leaving or moving up, nor while it waits behind another truck of its convoy.
int truckRoom(const TruckControl& t, ResourcesType kind) {
    if (t.isFull || kind != t.goodsType || !t.gameObject().activeInHierarchy() || !t.atBay()) return 0;
    // A negative remainder counts as no room, so callers can add the result up directly.
    return std::max(0, t.remaining());
}

} // namespace bw::app
