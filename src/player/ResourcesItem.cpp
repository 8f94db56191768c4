/*
 * Lets a loose item join the player's stack on touch, and animates items for machines. Contact
 * runs from the trigger handlers through touchedBy to BeingCollected, which hands the object to
 * the player and switches its colliders off. The two animations are routines on the item itself:
 * starting one stops the other, and one that runs to its end reports to the machine above the
 * item.
 */
#include "player/ResourcesItem.h"

#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/Player.h"
#include "production/MachineController.h"

namespace bw {

using platform::GameObject;
using platform::Handle;
using platform::Routine;

void ResourcesItem::start() {
    if (GameObject* go = world().findWithTag("Player")) player = go->getComponent<Player>();
}

void ResourcesItem::onTriggerEnter(platform::Collider& other) {
    touchedBy(other.bodyObject());
}
void ResourcesItem::onTriggerExit(platform::Collider& other) {
    leftBy(other.bodyObject());
}

void ResourcesItem::touchedBy(const GameObject& body) {
    if (isCollected || !body.compareTag("Player")) return;
    Player* p = player.get();
    CollectedResources* stack = p != nullptr ? p->collectedResources.get() : nullptr;
    if (p != nullptr && p->isFalling) return;
    // A full stack leaves the item uncollected, so a later touch can still pick it up.
    if (stack == nullptr || !stack->isFull) {
        BeingCollected();
        return;
    }
    stack->AddMax();
}

void ResourcesItem::leftBy(const GameObject& body) {
    if (!body.compareTag("Player")) return;
    if (Player* p = player.get()) {
        // Runs on each exit of the player, also when no AddMax came before it.
        if (CollectedResources* stack = p->collectedResources.get()) stack->RemoveMax();
    }
}

void ResourcesItem::BeingCollected() {
    if (isPhysic) {
        // The loose item's own solid collider and body go; its trigger volume stays (switched off below).
        for (platform::Collider* c : gameObject().getComponents<platform::Collider>()) {
            if (!c->isTrigger) world().destroy(*c);
        }
        if (platform::Rigidbody* body = getComponent<platform::Rigidbody>()) world().destroy(*body);
    }
    // Set before the item joins the stack, so a further touch returns early in touchedBy.
    isCollected = true;
    Player* p = player.get();
    if (p == nullptr) {
        platform::log().info("no player");
        return;
    }
    p->RecourcesCollect(&gameObject());
    for (platform::Collider* c : gameObject().getComponents<platform::Collider>()) c->setEnabled(false);
}

void ResourcesItem::MoveToPosition(float speed, glm::vec3 targetPos) {
    // Two routines must not write the same position; a stopped one does not reach
    // finishPositioning.
    stopAllRoutines();
    startRoutine(moveToPosition(speed, targetPos));
}

void ResourcesItem::StartScaleOne(float speed, Handle<GameObject> _resource) {
    stopAllRoutines();
    startRoutine(scaleOne(speed, _resource));
}

Routine ResourcesItem::moveToPosition(float speed, glm::vec3 target) {
    isMoving = true;
    const glm::vec3 start = transform().localPosition();
    const float distance = glm::length(target - start);
    float t = 0.0f;
    while (t <= 1.0f) {
        // t is the share of the way covered: 2 units at speed 4 with a 0.02 s step add 0.04, so
        // about 25 steps. At zero distance the quotient is undefined, and 2.0 ends the loop in one
        // pass.
        t += distance > 1e-6f ? speed / distance * time().fixedDeltaTime() : 2.0f;
        transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        if (t > 1.0f) break;
        co_await platform::fixedStep();
    }
    transform().setLocalPosition(target);
    isMoving = false;
    finishPositioning();
}

Routine ResourcesItem::scaleOne(float duration, Handle<GameObject> resource) {
    isMoving = true;
    if (GameObject* go = resource.get()) go->transform().setLocalScale(glm::vec3(0.0f));
    float elapsed = 0.0f;
    while (elapsed <= duration) {
        elapsed += time().deltaTime();
        // The scale follows the elapsed seconds, not the share of the duration: with a duration of
        // 2 the object is full size after 1 s, yet isMoving holds until 2 s have passed.
        if (GameObject* go = resource.get()) go->transform().setLocalScale(glm::vec3(platform::clamp01(elapsed)));
        co_await platform::endOfFrame();
    }
    isMoving = false;
    finishPositioning();
}

// The machine is looked up at this moment; an item no longer under one reports to nobody.
void ResourcesItem::finishPositioning() {
    if (MachineController* machine = getComponentInParent<MachineController>()) machine->ProductionFinishPositioning();
}

BW_REGISTER_COMPONENT(ResourcesItem) {
    r.field("isCollected", &ResourcesItem::isCollected);
    r.field("player", &ResourcesItem::player);
    r.field("resourcesType", &ResourcesItem::resourcesType);
    r.field("isMoving", &ResourcesItem::isMoving);
    r.field("isPhysic", &ResourcesItem::isPhysic);
    r.op("BeingCollected", &ResourcesItem::BeingCollected);
    r.op("MoveToPosition", &ResourcesItem::MoveToPosition);
    r.op("StartScaleOne", &ResourcesItem::StartScaleOne);
}

} // namespace bw
