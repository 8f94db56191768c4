/*
 * Gives components their shortcuts to the object and world they belong to, and hands enabling,
 * routines and delayed calls on to the world. Nearly everything here goes through owner_, so the
 * component has to be attached first.
 */
#include "platform/Component.h"

#include "platform/GameObject.h"
#include "platform/World.h"
#include "platform/detail/RoutineScheduler.h"

namespace bw::platform {

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}
World& Component::world() const {
    return owner_->world();
}
Time& Component::time() const {
    return owner_->world().time();
}
Random& Component::random() const {
    return owner_->world().random();
}
const std::string& Component::tag() const {
    return owner_->tag();
}
bool Component::compareTag(std::string_view t) const {
    return owner_->compareTag(t);
}
const std::string& Component::name() const {
    return owner_->name();
}

void Component::setEnabled(bool enabled) {
    // Setting the same value again does nothing, so the hooks are not run twice in a row.
    if (enabled_ == enabled) return;
    // Stored before the world is told, so a hook that asks enabled() sees the new value.
    enabled_ = enabled;
    // Without an owner there is no world to reach; a detached or destroyed component just
    // remembers the flag.
    if (destroyed_ || owner_ == nullptr) return;
    if (enabled)
        world().activateComponent(*this);
    else
        world().deactivateComponent(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_->activeInHierarchy();
}

// An id of 0 means that nothing was started and the routine never reached the scheduler.
RoutineId Component::startRoutine(Routine routine) {
    // A component that is not running cannot own routines.
    if (!isActiveAndEnabled()) return 0;
    return world().scheduler().start(*this, std::move(routine));
}

void Component::stopRoutine(RoutineId id) {
    world().scheduler().stop(id);
}

void Component::stopAllRoutines() {
    world().scheduler().stopAll(*this);
}

void Component::invoke(std::string_view name, float delaySeconds) {
    world().invoke(*this, name, delaySeconds, 0.0f);
}

// A repeatSeconds of 0 makes the same request as invoke, which is a single call.
void Component::invokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds) {
    world().invoke(*this, name, delaySeconds, repeatSeconds);
}

void Component::cancelInvoke(std::string_view name) {
    world().cancelInvoke(*this, name);
}

void Component::cancelInvoke() {
    world().cancelInvoke(*this, {});
}

bool Component::isInvoking(std::string_view name) const {
    return world().isInvoking(*this, name);
}

} // namespace bw::platform
