/*
 * Counts the matching bodies inside the trigger, playing the open clip when one enters a closed
 * door and the close clip when the last leaves. Enter and exit pass through the same tag test, so
 * a body that is not counted in is not counted out either.
 */
#include "fx/Door.h"

#include "platform/Animation.h"
#include "platform/Collider.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace bw {

void Door::start() {
    // An animation set in the scene wins; otherwise a child's is used, inactive ones included.
    if (!animation.exists()) animation = getComponentInChildren<platform::Animation>(true);
}

bool Door::opensFor(const platform::GameObject& body) {
    return body.compareTag("Customer") || body.compareTag("Worker") || body.compareTag("Engineer");
}

void Door::bodyEntered(const platform::GameObject& body) {
    if (!opensFor(body)) return;
    ++stayCount;
    OpenDoor();
}

void Door::bodyLeft(const platform::GameObject& body) {
    if (!opensFor(body)) return;
    --stayCount;
    // With two bodies inside, the first to leave takes the count to 1 and the door stays open.
    if (stayCount <= 0) CloseDoor();
}

void Door::OpenDoor() {
    // A second body entering must not restart the clip.
    if (isOpened) return;
    isOpened = true;
    if (platform::Animation* clips = animation.get()) clips->Play("OpenDoorAni");
}

void Door::CloseDoor() {
    if (!isOpened) return;
    isOpened = false;
    if (platform::Animation* clips = animation.get()) clips->Play("CloseDoorAni");
}

void Door::onTriggerEnter(platform::Collider& other) {
    bodyEntered(other.bodyObject());
}
void Door::onTriggerExit(platform::Collider& other) {
    bodyLeft(other.bodyObject());
}

} // namespace bw

using bw::Door;

BW_REGISTER_COMPONENT(Door) {
    r.field("isOpened", &Door::isOpened);
    r.field("stayCount", &Door::stayCount);
    r.field("animation", &Door::animation);
    r.op("OpenDoor", &Door::OpenDoor);
    r.op("CloseDoor", &Door::CloseDoor);
}
