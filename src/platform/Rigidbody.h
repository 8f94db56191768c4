#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace bw::platform {

/// A physics body: its object's pose follows the simulation (dynamic) or drives it (kinematic). Velocity
/// changes are independent of mass. `drag` is the per-step damping v *= 1 / (1 + drag dt).
class Rigidbody final : public Component {
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool isKinematic = false;
    bool useGravity = true;
    bool freezeRotation = false; ///< no rotation from collisions at all
    float sleepThreshold = 0.005f;

    glm::vec3 velocity() const;
    void setVelocity(glm::vec3 v);
    glm::vec3 angularVelocity() const;
    void setAngularVelocity(glm::vec3 w);
    /// Adds `dv` to the velocity at once, whatever the mass; wakes the body.
    void AddVelocityChange(glm::vec3 dv);
    void setKinematic(bool kinematic);
    /// Engine use: pushes changed settings (mass, drag, flags) to the simulation.
    void refreshSettings();
    bool isSleeping() const;
    /// The character move, for a kinematic body: moves it by `velocity` over one fixed step, pushed out of
    /// the static solids it meets and sliding along them (its transform follows), and returns the velocity
    /// left once the parts into those solids are removed. Other bodies and triggers are no obstacle. A
    /// dynamic body is left alone.
    glm::vec3 moveAndSlide(glm::vec3 velocity);
    /// Whether the last `moveAndSlide` ended standing on a solid.
    bool isOnFloor() const { return onFloor_; }

    void onEnable() override;
    void onDisable() override;

    /// Engine use: the body id in the physics world (0 while not registered).
    std::uint64_t physicsId = 0;

private:
    bool onFloor_ = false;
};

} // namespace bw::platform
