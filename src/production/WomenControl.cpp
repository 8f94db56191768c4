/*
 * Drives a figure through randomly chosen poses. start finds the animator and launches cycle,
 * which draws a pose, hands it to enter if it differs from the current one, and then waits. enter
 * keeps the phone, the animation trigger and targetAngle in step with secretaryMovement.
 */
#include "production/WomenControl.h"

#include "platform/Animator.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void WomenControl::start() {
    animator = getComponent<platform::Animator>();
    if (!animator.exists()) animator = gameObject().getComponentInChildren<platform::Animator>();
    startRoutine(cycle());
}

void WomenControl::enter(SecretaryMovement movement) {
    platform::GameObject* handset = phone.get();
    // Must run while secretaryMovement still holds the old pose, since only leaving Calling hides
    // the phone.
    if (secretaryMovement == SecretaryMovement::Calling && handset != nullptr) handset->setActive(false);
    platform::Animator* anim = animator.get();
    switch (movement) {
    case SecretaryMovement::Calling:
        if (handset != nullptr) handset->setActive(true);
        if (anim != nullptr) anim->SetTrigger("Calling");
        break;
    case SecretaryMovement::Typing:
        targetAngle = 150.0f;
        if (anim != nullptr) anim->SetTrigger("Typing");
        break;
    case SecretaryMovement::Idle:
        if (anim != nullptr) anim->SetTrigger("Idle");
        break;
    }
    // Also tests the old pose. It relies on cycle never passing the current pose: entering Typing
    // again would replace the 150 set above with 180.
    if (secretaryMovement == SecretaryMovement::Typing) targetAngle = 180.0f;
    secretaryMovement = movement;
}

platform::Routine WomenControl::cycle() {
    platform::Random& random = world().random();
    while (true) {
        secretaryMovement_New = static_cast<SecretaryMovement>(random.range(0, 3));
        // Drawing the same pose again sends no trigger, so the figure simply holds it for another
        // wait.
        if (secretaryMovement_New != secretaryMovement) enter(secretaryMovement_New);
        co_await platform::seconds(static_cast<float>(random.range(4, 15)));
    }
}

} // namespace bw

using bw::WomenControl;

BW_REGISTER_COMPONENT(WomenControl) {
    r.field("animator", &WomenControl::animator);
    r.field("secretaryMovement", &WomenControl::secretaryMovement);
    r.field("secretaryMovement_New", &WomenControl::secretaryMovement_New);
    r.field("phone", &WomenControl::phone);
    r.field("targetAngle", &WomenControl::targetAngle);
}
