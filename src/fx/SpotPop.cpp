/*
 * Wraps the pop effects in routines that also switch the model's active state and the owner's
 * ready flag. The stored routine id lets a new pop replace the old one, so two never write the
 * same scale.
 */
#include "fx/SpotPop.h"

#include "fx/PopEffect.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace bw {

using platform::GameObject;
using platform::Handle;

namespace {
// `ready` points into the component that runs the routine, which stops the routine before it goes.
platform::Routine showModel(Handle<GameObject> model, const platform::Time* time, float speed, bool* ready) {
    // With no model there is nothing to animate, and ready is set straight away.
    if (GameObject* go = model.get()) {
        go->setActive(true);
        co_await popScale(&go->transform(), time, speed);
    }
    *ready = true;
}

platform::Routine hideModel(Handle<GameObject> model, const platform::Time* time, float speed) {
    if (GameObject* go = model.get()) {
        co_await popAway(&go->transform(), time, speed);
        // Looked up again because the model may have been destroyed during the pop.
        if (GameObject* still = model.get()) still->setActive(false);
    }
}
} // namespace

void SpotPop::appear(platform::Component& owner, Handle<GameObject> model, float speed, bool& ready) {
    owner.stopRoutine(pop_);
    pop_ = owner.startRoutine(showModel(model, &owner.time(), speed, &ready));
}

void SpotPop::disappear(platform::Component& owner, Handle<GameObject> model, float speed, bool& ready) {
    // Cleared before the routine starts, so the spot stops reading as ready while the model is
    // still shrinking.
    ready = false;
    owner.stopRoutine(pop_);
    pop_ = owner.startRoutine(hideModel(model, &owner.time(), speed));
}

} // namespace bw
