/*
 * Keeps a carrier's item stack: an added item becomes a child of the carrier and is placed in, or
 * flown to, the slot for its number. Flights and slides are coroutines in local coordinates, and
 * moves_ remembers the latest one per item so that a new move stops the old. After each wait they
 * look the item up again and give up if its parent has changed, so a taker ends a move by
 * reparenting the item. ObjectFall empties the stack with the same flight, aimed ahead of the
 * carrier.
 */
#include "player/CollectedResources.h"

#include "core/DataManager.h"
#include "core/SoundManager.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"
#include "player/StackSlots.h"

#include <algorithm>

namespace bw {

using platform::GameObject;
using platform::Handle;
using platform::Routine;
using platform::Transform;

namespace {

constexpr glm::vec3 maxMarkerOffset{0.0f, 5.0f, -1.0f};
constexpr float slideUnitsPerSecond = 10.0f;
constexpr float fallSettleSeconds = 3.0f;
constexpr float fallFlightSpeed = 10.0f;

// A thrown item becomes a solid body for a while: colliders on and solid, a damped heavy body.
void makeSolid(GameObject& item) {
    for (platform::Collider* collider : item.getComponents<platform::Collider>()) {
        collider->setEnabled(true);
        collider->isTrigger = false;
    }
    platform::Rigidbody* body = item.getComponent<platform::Rigidbody>();
    if (body == nullptr) body = &item.addComponent<platform::Rigidbody>();
    body->mass = 10.0f;
    body->drag = 5.0f;
    body->angularDrag = 5.0f;
}

} // namespace

glm::vec3 CollectedResources::slotFor(int n) const {
    if (isBackHoldiing) return backSlot(n);
    const Player* player = getComponent<Player>();
    return frontSlot(n, player != nullptr, player != nullptr ? player->playerOutlook : PlayerOutlook::Normal);
}

bool CollectedResources::isPlayerStack() const {
    return getComponent<Player>() != nullptr;
}

// The item is appended before SetPosition because the slot comes from the count: with two items
// held, the new one gets slot 3. The parent is set first too, since the flight starts from the
// local position under the carrier. A dead handle changes nothing.
void CollectedResources::AddResouces(Handle<GameObject> resource) {
    GameObject* item = resource.get();
    if (item == nullptr) return;
    collectedResources.push_back(resource);
    item->transform().setParent(&transform());
    SetPosition(resource);
    if (count() >= capacity) isFull = true;
}

// The slot is that of the current count, not of the item's own index, so this suits the item added
// last.
void CollectedResources::SetPosition(Handle<GameObject> resource) {
    GameObject* item = resource.get();
    if (item == nullptr) return;
    const int n = count();
    const glm::vec3 slot = slotFor(n);
    if (isBackHoldiing) item->transform().setLocalRotation(platform::quatIdentity);
    if (isFastStacking) {
        item->transform().setLocalPosition(slot);
        item->transform().setLocalRotation(platform::quatIdentity);
        if (isPlayerStack()) landingFeedback(n, slot);
        return;
    }
    replaceMove(*item, startRoutine(flight(resource, slot, &transform(), resourcesMovingSpeed, true)));
}

// Run after a taker has removed an entry: with index 1 gone from four items, the old third item is
// now at index 1 and slides to slot 2. An expired handle is skipped but still counts, so its slot
// stays empty.
void CollectedResources::RepositionResource() {
    if (isBackHoldiing) return;
    for (std::size_t i = 0; i < collectedResources.size(); ++i) {
        GameObject* item = collectedResources[i].get();
        if (item == nullptr) continue;
        const glm::vec3 slot = slotFor(static_cast<int>(i) + 1);
        replaceMove(*item, startRoutine(slide(collectedResources[i], slot)));
    }
}

void CollectedResources::AddMax() {
    if (IsMaxShown) return;
    if (GameObject* marker = MaxObj.get()) {
        MaxIndicator = world().instantiate(*marker, transform().position() + maxMarkerOffset, platform::quatIdentity);
    }
    // Set even without a template, so further calls return at once until RemoveMax.
    IsMaxShown = true;
}

void CollectedResources::RemoveMax() {
    if (!IsMaxShown) return;
    if (GameObject* marker = MaxIndicator.get()) world().destroy(*marker);
    MaxIndicator.reset();
    IsMaxShown = false;
}

void CollectedResources::ObjectFall() {
    Transform* parent = transform().parent();
    const glm::vec3 origin = transform().position();
    const glm::vec3 forward = transform().forward();
    // Taken as a copy: items leave the list's owner while we walk it.
    const auto items = collectedResources;
    for (const Handle<GameObject>& handle : items) {
        GameObject* item = handle.get();
        if (item == nullptr) continue;
        makeSolid(*item);
        // The parent is changed before the flight starts, as the flight ends early when the parent
        // differs from the one it was given.
        item->transform().setParent(parent);
        // With the carrier at (10, 0, 5) facing +z, the target's x falls between 8 and 12 and its
        // z between 7 and 11; y is 0, as the carrier's own height is not added.
        const float r1 = random().range(-2.0f, 2.0f);
        const float r2 = random().range(-2.0f, 2.0f);
        // The point is used as a position relative to the carrier's parent, as the original layout had it.
        const glm::vec3 target(origin.x + r1 + 4.0f * forward.x, 4.0f * forward.y, origin.z + r2 + 4.0f * forward.z);
        replaceMove(*item, startRoutine(flight(handle, target, parent, fallFlightSpeed, false)));
        // Not recorded in moves_, so a later move of the item does not cancel the settling.
        startRoutine(settleAfterFall(handle));
    }
    collectedResources.clear();
    isFull = false;
}

// Keeps the marker 5 units up and 1 towards -z of the carrier in world axes, whichever way it
// faces.
void CollectedResources::lateUpdate() {
    if (!IsMaxShown) return;
    if (GameObject* marker = MaxIndicator.get())
        marker->transform().setPosition(transform().position() + maxMarkerOffset);
}

Routine CollectedResources::flight(Handle<GameObject> item, glm::vec3 target, Handle<Transform> expectedParent,
                                   float speed, bool landsOnStack) {
    GameObject* go = item.get();
    if (go == nullptr) co_return;
    Transform* parent = expectedParent.get();
    // Speed sets a duration, not units per second: 10 gives 0.05 s per half, however far the item
    // goes. The floor keeps a zero speed from dividing by zero.
    const float half = 0.5f / std::max(speed, 0.0001f);
    const glm::vec3 start = go->transform().localPosition();
    const glm::vec3 mid = flightMidpoint(start, target);
    const glm::vec3 legs[2][2] = {{start, mid}, {mid, target}};
    for (const auto& leg : legs) {
        float elapsed = 0.0f;
        while (elapsed < half) {
            go->transform().setLocalPosition(glm::mix(leg[0], leg[1], platform::clamp01(elapsed / half)));
            elapsed += time().deltaTime();
            co_await platform::endOfFrame();
            go = item.get();
            // An item taken by someone else on the way is theirs to move.
            if (go == nullptr || go->transform().parent() != parent) co_return;
        }
    }
    // The loop stops before writing the end of the leg, so the exact target is set here.
    go->transform().setLocalPosition(target);
    go->transform().setLocalRotation(platform::quatIdentity);
    // Uses the count at landing, which is higher than at launch if more items were added
    // meanwhile.
    if (landsOnStack && isPlayerStack()) landingFeedback(count(), target);
}

Routine CollectedResources::slide(Handle<GameObject> item, glm::vec3 target) {
    GameObject* go = item.get();
    if (go == nullptr) co_return;
    const glm::vec3 start = go->transform().localPosition();
    const float distance = glm::length(target - start);
    float t = 0.0f;
    while (true) {
        // Over 2 units with a fixed step of 0.02 s, t grows by 0.1 a step. A distance near zero
        // takes the 2.0 branch, which ends the loop on this pass and avoids the division.
        t += distance > 1e-6f ? slideUnitsPerSecond / distance * time().fixedDeltaTime() : 2.0f;
        go->transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        if (t > 1.0f) break;
        co_await platform::fixedStep();
        go = item.get();
        if (go == nullptr || go->transform().parent() != &transform()) co_return;
    }
    go->transform().setLocalPosition(target);
    go->transform().setLocalRotation(platform::quatIdentity);
}

// Reverses makeSolid after the wait: the colliders become triggers again, though they stay
// enabled, the body goes, and ResourcesItem is switched on.
Routine CollectedResources::settleAfterFall(Handle<GameObject> item) {
    co_await platform::seconds(fallSettleSeconds);
    GameObject* go = item.get();
    if (go == nullptr) co_return;
    for (platform::Collider* collider : go->getComponents<platform::Collider>()) collider->isTrigger = true;
    if (platform::Rigidbody* body = go->getComponent<platform::Rigidbody>()) world().destroy(*body);
    if (ResourcesItem* item = go->getComponent<ResourcesItem>()) item->setEnabled(true);
}

void CollectedResources::landingFeedback(int n, glm::vec3 slot) {
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Selection);
    // Through the world's index by type: a landing happens most frames, and a walk over every object for
    // the managers cost a fortieth of the frame in the largest factory.
    SoundManager* sound = world().findObjectOfType<SoundManager>();
    if (sound != nullptr && sound->enabled()) sound->PlayGetSound(n);
    DataManager* data = world().findObjectOfType<DataManager>();
    if (data != nullptr && data->enabled()) data->AddDust(slot, &transform());
}

// Entries stay after a move ends, so the id being replaced may be that of a finished routine. The
// comparison keeps the new routine from being stopped if both ids are equal.
void CollectedResources::replaceMove(const GameObject& item, platform::RoutineId id) {
    auto [it, fresh] = moves_.try_emplace(item.slot(), id);
    if (!fresh) {
        if (it->second != id) stopRoutine(it->second);
        it->second = id;
    }
}

BW_REGISTER_COMPONENT(CollectedResources) {
    r.field("collectedResources", &CollectedResources::collectedResources);
    r.field("capacity", &CollectedResources::capacity);
    r.field("isFull", &CollectedResources::isFull);
    r.field("resourcesMovingSpeed", &CollectedResources::resourcesMovingSpeed);
    r.field("MaxObj", &CollectedResources::MaxObj);
    r.field("MaxIndicator", &CollectedResources::MaxIndicator);
    r.field("IsMaxShown", &CollectedResources::IsMaxShown);
    r.field("isBackHoldiing", &CollectedResources::isBackHoldiing);
    r.field("isFastStacking", &CollectedResources::isFastStacking);
    r.op("AddResouces", &CollectedResources::AddResouces);
    r.op("SetPosition", &CollectedResources::SetPosition);
    r.op("RepositionResource", &CollectedResources::RepositionResource);
    r.op("AddMax", &CollectedResources::AddMax);
    r.op("RemoveMax", &CollectedResources::RemoveMax);
    r.op("ObjectFall", &CollectedResources::ObjectFall);
}

} // namespace bw
