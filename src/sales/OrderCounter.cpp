/*
 * Runs an order through its life on a counter, keeping all state in the counter's own fields. take
 * resets those fields, receiveOne moves one wanted item from a carried stack into firstMats or
 * seconMats, and advance compares those lists with the caps. An order of two kinds shrinks to one
 * kind when either is complete, and from then on the first slot alone describes what is wanted.
 * Items count as received when they are taken, before their glide has ended.
 */
#include "sales/OrderCounter.h"

#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "platform/Haptics.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/ResourcesItem.h"
#include "sales/Customer.h"
#include "sales/CustomerOrder.h"
#include "sales/CustomerPoint.h"
#include "sales/ItemGlide.h"
#include "sales/OrderBubble.h"
#include "sales/SalesLayout.h"
#include "sales/VIPCustomer.h"
#include "sales/VIPPoint.h"

namespace bw::orderCounter {

using platform::GameObject;

namespace {

using orderBubble::count;
using orderBubble::setIcon;
using orderBubble::setShown;
using orderBubble::setText;

// The customer each counter serves.
template <class Counter> struct BuyerOf;
// Lets receiveOne look up the right customer component at compile time; a further counter type
// needs its own specialization here and a line at the instantiations below.
template <> struct BuyerOf<CustomerPoint> { using Type = Customer; };
template <> struct BuyerOf<VIPPoint> { using Type = VIPCustomer; };

} // namespace

// The fields are filled before SetGraphic, which sets the bubble up from them. Clearing both lists
// and currentStackNum makes the next item the first of a new pile, and the counter is opened last,
// once nothing of the previous order is left.
template <class Counter> void take(Counter& counter, const CustomerOrder& order) {
    counter.firstType = order.firstType;
    counter.secondType = order.secondType;
    counter.firstInputCap = order.firstInputCap;
    counter.secondInputCap = order.secondInputCap;
    counter.isOnly1Product = order.isOnly1Product;
    counter.SetGraphic();
    counter.firstMats.clear();
    counter.seconMats.clear();
    counter.currentStackNum = 0;
    counter.isAvailable = true;
}

// Writes the full caps, not what is left, so it suits an order with nothing received yet;
// showOneKindBubble is the one that subtracts received items.
template <class Counter> void showOrder(Counter& counter, bool showBubble) {
    const GameManager* flow = counter.gameManager.get();
    if (counter.isOnly1Product) {
        setIcon(counter.SingleProBubble_firstSprite, flow, counter.firstType);
        setText(counter.SingleProBubbleText, counter.firstInputCap);
        if (showBubble) setShown(counter.SingleProBubble, true);
        return;
    }
    setIcon(counter.DoubleProBubble_firstSprite, flow, counter.firstType);
    setText(counter.DoubleProBubble_Text_1, counter.firstInputCap);
    setIcon(counter.DoubleProBubble_secondSprite, flow, counter.secondType);
    setText(counter.DoubleProBubble_Text_2, counter.secondInputCap);
    if (showBubble) setShown(counter.DoubleProBubble, true);
}

template <class Counter>
void receiveOne(Counter& counter, CollectedResources& carrier, GameObject& customer, bool fromPlayer) {
    // Built anew from the counter's fields on each call, because advance may have turned the order
    // into a one-kind order since the last item.
    const CustomerOrder order{counter.firstType, counter.secondType, counter.firstInputCap, counter.secondInputCap,
                              counter.isOnly1Product};
    auto& list = carrier.collectedResources;
    // Searches from the end of the stack, so the last matching item goes first. The test comes
    // before the decrement, which keeps the unsigned index from wrapping on an empty list.
    for (std::size_t i = list.size(); i-- > 0;) {
        GameObject* item = list[i].get();
        const ResourcesItem* kind = item != nullptr ? item->getComponent<ResourcesItem>() : nullptr;
        if (kind == nullptr) continue;
        // The counts include items still gliding, so a kind that has enough on its way is not
        // taken again.
        const OrderSlot slot = slotFor(order, kind->resourcesType, count(counter.firstMats), count(counter.seconMats));
        if (slot == OrderSlot::None) continue;

        // The handle is copied before the erase below, which would leave list[i] naming the next
        // item or nothing.
        const platform::Handle<GameObject> taken = list[i];
        // Parented before it is placed, since the target is a position in the customer's space.
        item->transform().setParent(&customer.transform());
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (fromPlayer) carrier.isFull = false;
        if (auto* buyer = customer.getComponent<typename BuyerOf<Counter>::Type>()) buyer->Hold();
        (slot == OrderSlot::First ? counter.firstMats : counter.seconMats).push_back(taken);

        // Asked for once per item: the position comes from nextItemPosition, which moves the pile
        // counter on with each call.
        const glm::vec3 target = counter.GetPosition();
        if (counter.isFastStacking)
            item->transform().setLocalPosition(target);
        else
            counter.startRoutine(counter.ResourcesMoveCorotine(static_cast<float>(counter.objectMoveSpeed), taken,
                                                               target, carrier.count() + 1));
        // Runs after the erase, so the remaining items close the gap the taken one left.
        if (fromPlayer) carrier.RepositionResource();

        // The label shows what is still wanted: a cap of 4 with the third item just added shows 1.
        if (slot == OrderSlot::First)
            setText(counter.isOnly1Product ? counter.SingleProBubbleText : counter.DoubleProBubble_Text_1,
                    counter.firstInputCap - count(counter.firstMats));
        else
            setText(counter.DoubleProBubble_Text_2, counter.secondInputCap - count(counter.seconMats));
        // Comes last, so that the check sees the list and the label with this item already in
        // them.
        counter.CheckFull();
        return;
    }
}

template <class Counter> glm::vec3 nextItemPosition(Counter& counter) {
    counter.currentStackNum += 1;
    return counterItemPosition(counter.currentStackNum);
}

// Returns true only for an order that was already of one kind when called. The call that turns two
// kinds into one returns false, and completion is reported by a later call.
template <class Counter> bool advance(Counter& counter) {
    const bool firstDone = count(counter.firstMats) >= counter.firstInputCap;
    if (counter.isOnly1Product) return firstDone;
    const bool secondDone = count(counter.seconMats) >= counter.secondInputCap;
    // The first kind is complete, so the second moves into the first slot. With 5 of the second
    // kind ordered and 3 received, the order becomes 5 of one kind with 3 in firstMats, and the
    // bubble shows 2. The move has to precede showOneKindBubble, which reads only the first slot.
    if (firstDone) {
        counter.isOnly1Product = true;
        setShown(counter.DoubleProBubble, false);
        counter.firstType = counter.secondType;
        counter.firstInputCap = counter.secondInputCap;
        counter.firstMats = counter.seconMats;
        showOneKindBubble(counter);
    } else if (secondDone) {
        // The first slot already holds the kind still wanted, so only the flag and the bubble
        // change.
        counter.isOnly1Product = true;
        setShown(counter.DoubleProBubble, false);
        showOneKindBubble(counter);
    }
    return false;
}

// Subtracts what firstMats holds, because a shrunken order can start its one-kind life partly
// filled.
template <class Counter> void showOneKindBubble(Counter& counter) {
    setIcon(counter.SingleProBubble_firstSprite, counter.gameManager.get(), counter.firstType);
    setText(counter.SingleProBubbleText, counter.firstInputCap - count(counter.firstMats));
    setShown(counter.SingleProBubble, true);
}

// The glide also returns when the item disappears on the way, so the haptic and the sound still
// play then. Either service may be absent and is skipped on its own.
platform::Routine moveIn(platform::Component& counter, platform::Handle<GameObject> item, glm::vec3 target, float speed,
                         int num) {
    co_await glideItem(item, target, speed, counter.time().fixedDeltaTime());
    if (platform::Haptics* haptics = counter.world().services().haptics)
        haptics->play(platform::HapticPreset::Selection);
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayDropSound(num);
}

// The template bodies live in this file, so both counter types are instantiated explicitly for
// other files to link against. A new function template in the header needs a line here too.
#define BW_ORDER_COUNTER(Counter)                                                                                      \
    template void take(Counter&, const CustomerOrder&);                                                                \
    template void showOrder(Counter&, bool);                                                                           \
    template void receiveOne(Counter&, CollectedResources&, GameObject&, bool);                                        \
    template glm::vec3 nextItemPosition(Counter&);                                                                     \
    template bool advance(Counter&);                                                                                   \
    template void showOneKindBubble(Counter&);

BW_ORDER_COUNTER(CustomerPoint)
BW_ORDER_COUNTER(VIPPoint)

#undef BW_ORDER_COUNTER

} // namespace bw::orderCounter
