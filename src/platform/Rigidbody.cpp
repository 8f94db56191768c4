/*
 * Connects a body component to the world's physics system. Enabling and disabling add and remove
 * it there, and the methods in between forward to the physics world through `physicsId`, where
 * zero means there is no body. Without a body, reads give zero or false and writes to the body are
 * dropped. The block at the end makes settings and velocities reachable by name.
 */
#include "platform/Rigidbody.h"

#include "platform/GameObject.h"
#include "platform/PhysicsSystem.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/detail/PhysicsWorld.h"

namespace bw::platform {

namespace {
// Splits the packed id into its high and low 32 bits: 0x0000000200000005 becomes {2, 5}.
detail::PhysicsWorld::BodyId bodyId(std::uint64_t packed) {
    return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
}
} // namespace

void Rigidbody::onEnable() {
    world().system<PhysicsSystem>().add(*this);
}

void Rigidbody::onDisable() {
    if (PhysicsSystem* s = world().findSystem<PhysicsSystem>()) s->remove(*this);
}

glm::vec3 Rigidbody::velocity() const {
    PhysicsSystem* s = world().findSystem<PhysicsSystem>();
    return s != nullptr && physicsId != 0 ? s->physics().linearVelocity(bodyId(physicsId)) : glm::vec3(0.0f);
}

void Rigidbody::setVelocity(glm::vec3 v) {
    if (PhysicsSystem* s = world().findSystem<PhysicsSystem>(); s != nullptr && physicsId != 0) {
        s->physics().setLinearVelocity(bodyId(physicsId), v);
        // Waking follows the write so that a sleeping body takes part in the simulation again with
        // its new velocity.
        s->physics().wakeUp(bodyId(physicsId));
    }
}

glm::vec3 Rigidbody::angularVelocity() const {
    PhysicsSystem* s = world().findSystem<PhysicsSystem>();
    return s != nullptr && physicsId != 0 ? s->physics().angularVelocity(bodyId(physicsId)) : glm::vec3(0.0f);
}

void Rigidbody::setAngularVelocity(glm::vec3 w) {
    if (PhysicsSystem* s = world().findSystem<PhysicsSystem>(); s != nullptr && physicsId != 0)
        s->physics().setAngularVelocity(bodyId(physicsId), w);
}

void Rigidbody::AddVelocityChange(glm::vec3 dv) {
    if (PhysicsSystem* s = world().findSystem<PhysicsSystem>(); s != nullptr && physicsId != 0)
        s->physics().addVelocityChange(bodyId(physicsId), dv);
}

void Rigidbody::setKinematic(bool kinematic) {
    // Set before the refresh, because `updateBody` is given this component and not the new value.
    isKinematic = kinematic;
    refreshSettings();
}

void Rigidbody::refreshSettings() {
    if (PhysicsSystem* s = world().findSystem<PhysicsSystem>(); s != nullptr && physicsId != 0) s->updateBody(*this);
}

bool Rigidbody::isSleeping() const {
    PhysicsSystem* s = world().findSystem<PhysicsSystem>();
    return s != nullptr && physicsId != 0 && s->physics().isSleeping(bodyId(physicsId));
}

// Moves a kinematic body for one fixed time step and returns the velocity left after sliding. With
// no body, or one that is not kinematic, the velocity comes back unchanged and neither the
// transform nor `onFloor_` is touched.
glm::vec3 Rigidbody::moveAndSlide(glm::vec3 velocity) {
    PhysicsSystem* s = world().findSystem<PhysicsSystem>();
    if (s == nullptr || physicsId == 0 || !isKinematic) return velocity;
    const detail::PhysicsWorld::SlideResult r =
        s->physics().moveAndSlide(bodyId(physicsId), velocity, time().fixedDeltaTime(), {0.0f, 1.0f, 0.0f});
    onFloor_ = r.onFloor;
    transform().setPosition(r.position);
    return r.velocity;
}

} // namespace bw::platform

using bw::platform::Rigidbody;

BW_REGISTER_COMPONENT(Rigidbody) {
    r.field("mass", &Rigidbody::mass);
    r.field("drag", &Rigidbody::drag);
    r.field("angularDrag", &Rigidbody::angularDrag);
    // Setting this by name only assigns the member and bypasses `setKinematic`; calling the
    // registered `refreshSettings` afterwards passes it on to the body.
    r.field("isKinematic", &Rigidbody::isKinematic);
    r.field("useGravity", &Rigidbody::useGravity);
    r.field("freezeRotation", &Rigidbody::freezeRotation);
    r.field("sleepThreshold", &Rigidbody::sleepThreshold);
    // The velocities live in the physics body and not in a member, so they go through getter and
    // setter, and a template copy leaves them out.
    r.property("velocity", &Rigidbody::velocity, &Rigidbody::setVelocity);
    r.property("angularVelocity", &Rigidbody::angularVelocity, &Rigidbody::setAngularVelocity);
    r.op("AddVelocityChange", &Rigidbody::AddVelocityChange);
    r.op("refreshSettings", &Rigidbody::refreshSettings);
}
