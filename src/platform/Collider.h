#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace bw::platform {

class Rigidbody;

/// A collision or trigger volume on its object. A collider under a Rigidbody (on the object or above it)
/// moves with that body; others are static and follow their transform. Trigger volumes report
/// onTriggerEnter/Stay/Exit to the components of both objects when at least one side has a body.
class Collider : public Component {
public:
    bool isTrigger = false;
    glm::vec3 center{0.0f}; ///< local offset of the shape

    /// The closest point of the volume to `point` (the point itself when inside), world space.
    glm::vec3 ClosestPoint(glm::vec3 point);
    /// The body this collider moves with, if any.
    Rigidbody* attachedRigidbody() const;
    /// The object of that body, or the collider's own object without one: who touched a volume (a
    /// collider on a child of a character, such as a vehicle part, counts as the character).
    GameObject& bodyObject() const;

    void onEnable() override;
    void onDisable() override;

    /// Engine use: the id of this collider in the physics world (0 while not registered).
    std::uint64_t physicsId = 0;
    /// Engine use: the shape in the collider's own frame.
    virtual void describe(int& type, glm::vec3& halfExtents, float& radius, float& height, int& axis) const = 0;
    /// Engine use: re-send the shape after a field changed (called by the reflection setter path too).
    void refreshShape();
};

/// A box of `size` (local units) around `center`.
class BoxCollider final : public Collider {
public:
    glm::vec3 size{1.0f};
    void describe(int& type, glm::vec3& halfExtents, float& radius, float& height, int& axis) const override;
};

class SphereCollider final : public Collider {
public:
    float radius = 0.5f;
    void describe(int& type, glm::vec3& halfExtents, float& radius, float& height, int& axis) const override;
};

/// A capsule of full length `height` (caps included) along `direction` (0 = x, 1 = y, 2 = z).
class CapsuleCollider final : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    std::int32_t direction = 1;
    void describe(int& type, glm::vec3& halfExtents, float& radius, float& height, int& axis) const override;
};

} // namespace bw::platform
