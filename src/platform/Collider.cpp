/*
 * Connects collision volumes to the physics system. Enabling a collider adds it there and
 * disabling removes it; in between, its physicsId is what shape updates and closest-point queries
 * depend on. The concrete shapes describe themselves through one shared set of output parameters.
 */
#include "platform/Collider.h"

#include "platform/GameObject.h"
#include "platform/PhysicsSystem.h"
#include "platform/Reflection.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"
#include "platform/detail/PhysicsWorld.h"

namespace bw::platform {

namespace {
// The high 32 bits become the first part of the id and the low 32 the second: 0x0000000200000005
// unpacks to 2 and 5.
detail::PhysicsWorld::ColliderId colliderId(std::uint64_t packed) {
    return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
}
} // namespace

void Collider::onEnable() {
    world().system<PhysicsSystem>().add(*this);
}

void Collider::onDisable() {
    if (PhysicsSystem* s = world().findSystem<PhysicsSystem>()) s->remove(*this);
}

void Collider::refreshShape() {
    if (PhysicsSystem* s = world().findSystem<PhysicsSystem>(); s != nullptr && physicsId != 0) s->updateShape(*this);
}

// Searched for on each call rather than stored, so a collider moved under another parent answers
// with the body found there.
Rigidbody* Collider::attachedRigidbody() const {
    return gameObject().getComponentInParent<Rigidbody>();
}

GameObject& Collider::bodyObject() const {
    Rigidbody* body = attachedRigidbody();
    return body != nullptr ? body->gameObject() : gameObject();
}

glm::vec3 Collider::ClosestPoint(glm::vec3 point) {
    PhysicsSystem* s = world().findSystem<PhysicsSystem>();
    // An unregistered collider has no shape to ask about, so the point comes back unchanged, just
    // as for a point inside.
    if (s == nullptr || physicsId == 0) return point;
    return s->physics().closestPoint(colliderId(physicsId), point);
}

// Each shape writes just the outputs it uses; the rest keep what the caller put in them, so read
// them according to `type`.
void BoxCollider::describe(int& type, glm::vec3& halfExtents, float&, float&, int&) const {
    type = static_cast<int>(detail::ShapeType::Box);
    halfExtents = 0.5f * size;
}

void SphereCollider::describe(int& type, glm::vec3&, float& r, float&, int&) const {
    type = static_cast<int>(detail::ShapeType::Sphere);
    r = radius;
}

void CapsuleCollider::describe(int& type, glm::vec3&, float& r, float& h, int& axis) const {
    type = static_cast<int>(detail::ShapeType::Capsule);
    r = radius;
    h = height;
    axis = direction;
}

} // namespace bw::platform

using namespace bw::platform;

BW_REGISTER_COMPONENT(Collider) {
    r.field("isTrigger", &Collider::isTrigger);
    r.field("center", &Collider::center);
    r.op("ClosestPoint", &Collider::ClosestPoint);
    r.op("refreshShape", &Collider::refreshShape);
}
// isTrigger, center and the operations are registered once, under Collider; a shape adds its own
// dimensions.
BW_REGISTER_COMPONENT(BoxCollider) {
    r.base<Collider>();
    r.field("size", &BoxCollider::size);
}
BW_REGISTER_COMPONENT(SphereCollider) {
    r.base<Collider>();
    r.field("radius", &SphereCollider::radius);
}
BW_REGISTER_COMPONENT(CapsuleCollider) {
    r.base<Collider>();
    r.field("radius", &CapsuleCollider::radius);
    r.field("height", &CapsuleCollider::height);
    r.field("direction", &CapsuleCollider::direction);
}
