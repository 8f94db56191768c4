/*
 * Takes carried items one at a time from a stack and animates each into the bin before destroying
 * it. The player is served on every physics step spent in the trigger, workers through
 * TrashFromWorker; both go through ReduceNum, which starts the sink routine. isCollecting is the
 * shared lock: while an item sinks, further requests take nothing.
 */
#include "helpers/Trash.h"

#include "core/SoundManager.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/Reflection.h"
#include "platform/Time.h"
#include "platform/World.h"
#include "player/CollectedResources.h"

#include <glm/glm.hpp>

#include <algorithm>

namespace bw {

using platform::GameObject;

namespace {
constexpr float itemSpeed = 15.0f;

// An unset point counts as the local origin. The item becomes a child of the bin, so the points
// must be placed in the bin's local space too.
glm::vec3 localOf(const Trash::ObjectRef& point) {
    const GameObject* go = point.get();
    return go != nullptr ? go->transform().localPosition() : glm::vec3(0.0f);
}
} // namespace

void Trash::TrashFromWorker(ObjectRef worker) {
    isOpen = true;
    GameObject* w = worker.get();
    CollectedResources* stack = w != nullptr ? w->getComponent<CollectedResources>() : nullptr;
    if (stack != nullptr && !stack->collectedResources.empty()) ReduceNum(*stack);
}

void Trash::ReduceNum(CollectedResources& collected) {
    if (isCollecting || collected.collectedResources.empty()) return;
    ObjectRef top = collected.collectedResources.back();
    // Removed before the handle is checked, so an item that no longer exists is dropped from the
    // stack and cannot block the ones below it.
    collected.collectedResources.pop_back();
    GameObject* item = top.get();
    if (item == nullptr) return;
    item->transform().setParent(&transform(), true);
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayDropSound(collected.count() + 1);
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Selection);
    // Set at once, not from the routine's first step: a second call in the same step must take nothing.
    isCollecting = true;
    startRoutine(sink(top));
}

platform::Routine Trash::sink(ObjectRef item) {
    isCollecting = true;
    const float step = platform::Time::fixedStepSeconds;
    const glm::vec3 a = localOf(PointA);
    const glm::vec3 b = localOf(PointB);
    glm::vec3 p0 = item.exists() ? item->transform().localPosition() : a;
    float t = 0.0f;
    // Share of the way per physics step: 3 units at speed 15 with 0.02 s steps gives 0.1. The
    // lower limit on the distance avoids dividing by zero when the item is already there.
    const float toOpening = itemSpeed / std::max(glm::distance(a, p0), 1e-4f) * step;
    // The item can be destroyed during a wait, so its existence is tested before each step.
    while (t <= 1.0f && item.exists()) {
        t += toOpening;
        item->transform().setLocalPosition(p0 + (a - p0) * std::min(t, 1.0f));
        co_await platform::fixedStep();
    }
    if (GameObject* go = item.get()) {
        go->transform().setLocalPosition(a);
        const glm::vec3 s0 = go->transform().localScale();
        const float down = itemSpeed / std::max(glm::distance(b, a), 1e-4f) * step;
        for (t = 0.0f; t <= 1.0f && item.exists();) {
            t += down;
            const float k = std::min(t, 1.0f);
            item->transform().setLocalPosition(a + (b - a) * k);
            // Shrinks in step with the descent: half way from PointA to PointB it has half its
            // starting size.
            item->transform().setLocalScale(s0 * (1.0f - k));
            co_await platform::fixedStep();
        }
    }
    if (GameObject* go = item.get()) {
        go->transform().setLocalPosition(b);
        world().destroy(*go);
    }
    // Reached even if the item vanished on the way; otherwise the bin would accept nothing more.
    isCollecting = false;
}

void Trash::bodyStays(const GameObject& body) {
    if (body.tag() != "Player") return;
    if (CollectedResources* stack = body.getComponent<CollectedResources>()) {
        if (!stack->collectedResources.empty()) {
            ReduceNum(*stack);
            // Runs on each step with a non-empty stack, even when ReduceNum took nothing, and
            // clears the flag only once there is room.
            if (stack->count() < stack->capacity) stack->isFull = false;
        }
    }
    isOpen = true;
}

void Trash::bodyLeft(const GameObject& body) {
    // Only the player's leaving closes the bin; an item already sinking carries on, since sink
    // does not read isOpen.
    if (body.tag() == "Player") isOpen = false;
}

void Trash::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

void Trash::onTriggerExit(platform::Collider& other) {
    bodyLeft(other.bodyObject());
}

} // namespace bw

using bw::Trash;

BW_REGISTER_COMPONENT(Trash) {
    r.field("isOpen", &Trash::isOpen);
    r.field("isCollecting", &Trash::isCollecting);
    r.field("PointA", &Trash::PointA);
    r.field("PointB", &Trash::PointB);
    r.op("TrashFromWorker", &Trash::TrashFromWorker);
    r.op("OpenTrash", &Trash::OpenTrash);
    r.op("CloseTrash", &Trash::CloseTrash);
    r.op("WorkerLeft", &Trash::WorkerLeft);
}
