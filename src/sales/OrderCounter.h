#pragma once
// What the regular counter (CustomerPoint) and the VIP's counter (VIPPoint) do alike with an order: taking
// a new one, showing it in the bubble, taking the ordered items from a carried stack one at a time onto the
// customer, and following what is still wanted once an item has arrived. Each counter keeps its own fields
// and operations; these functions work on either (defined for those two types only).

#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

namespace bw::platform {
class Component;
class GameObject;
} // namespace bw::platform

namespace bw {

class CollectedResources;
struct CustomerOrder;

namespace orderCounter {

/// Makes `order` the counter's new order: its kinds and counts, nothing received yet, the bubble set up
/// (SetGraphic); the counter opens (`isAvailable`).
template <class Counter> void take(Counter& counter, const CustomerOrder& order);

/// Puts the order's pictures and counts on the bubble for its kinds, and shows that bubble unless
/// `showBubble` is false.
template <class Counter> void showOrder(Counter& counter, bool showBubble);

/// Takes the last item of `carrier` that the order still wants and hands it to `customer` (who holds it
/// up), gliding it onto the customer's arms or placing it there at once, and updates the bubble's count;
/// then the counter's CheckFull. Nothing happens when the stack holds nothing the order wants. Only the
/// player's own stack (`fromPlayer`) is told it has room again and packs its items together.
template <class Counter>
void receiveOne(Counter& counter, CollectedResources& carrier, platform::GameObject& customer, bool fromPlayer);

/// Where the next item received goes, on the customer's arms (GetPosition).
template <class Counter> glm::vec3 nextItemPosition(Counter& counter);

/// After an item has arrived: true when the whole order is complete. When one kind of a two-kind order is
/// complete, the order becomes a one-kind order of the kind still wanted and the one-kind bubble shows it.
template <class Counter> bool advance(Counter& counter);

/// The one-kind bubble with what the order still wants.
template <class Counter> void showOneKindBubble(Counter& counter);

/// A received item's way onto the customer: its glide at `speed` units a second, then the selection haptic
/// and drop sound `num`. Run as a routine of `counter` (ResourcesMoveCorotine).
platform::Routine moveIn(platform::Component& counter, platform::Handle<platform::GameObject> item, glm::vec3 target,
                         float speed, int num);

} // namespace orderCounter

} // namespace bw
