#pragma once

#include "platform/detail/PhysicsShape.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <compare>
#include <cstdint>
#include <memory>
#include <span>

namespace bw::platform::detail {

/// Rigid bodies, colliders and trigger volumes of one scene world, over Bullet. Plain and id-based: the
/// engine's components own ids, never Bullet objects, and Bullet stays out of this header.
///
/// Solid colliders collide in Bullet (bodies against static solids and against each other). Trigger
/// overlaps never go through Bullet: our own grid broadphase and exact shape tests find them after each
/// step, on the poses the step ended with (docs/physics.md has the measurements behind that split).
///
/// Units: metres, seconds, kilograms. Gravity defaults to (0, -9.81, 0). One `step(dt)` is exactly one
/// simulation step of length dt.
class PhysicsWorld {
public:
    /// Generational ids: a removed body or collider's id never names a later one.
    struct BodyId {
        std::uint32_t index = 0;
        std::uint32_t generation = 0; // 0 never names a live body
        bool valid() const { return generation != 0; }
        auto operator<=>(const BodyId&) const = default;
    };
    struct ColliderId {
        std::uint32_t index = 0;
        std::uint32_t generation = 0; // 0 never names a live collider
        bool valid() const { return generation != 0; }
        auto operator<=>(const ColliderId&) const = default;
    };

    struct BodyDesc {
        glm::vec3 position{0.0f}; // pose of the owning object (not of the centre of mass)
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float mass = 1.0f;
        /// Drag values: each step v *= 1 / (1 + drag * dt). Converted to Bullet's own damping form.
        float linearDamping = 0.0f;
        float angularDamping = 0.05f;
        bool isKinematic = false;
        bool useGravity = true;
        glm::bvec3 freezeRotation{false}; // per world axis
        /// Mass-normalised kinetic energy below which the body may fall asleep; 0 keeps it awake.
        float sleepThreshold = 0.005f;
        std::uint64_t user = 0;
    };

    /// Geometry in the collider's own (unscaled) local frame; the world scale is applied on top.
    struct ColliderShape {
        ShapeType type = ShapeType::Box;
        glm::vec3 center{0.0f};      // local centre offset
        glm::vec3 halfExtents{0.5f}; // box
        float radius = 0.5f;         // sphere, capsule
        float height = 2.0f;         // capsule: full length including both caps
        int axis = 1;                // capsule: 0 = x, 1 = y, 2 = z
    };

    struct ColliderDesc {
        ColliderShape shape;
        bool isTrigger = false;
        bool enabled = true;
        std::uint64_t user = 0; // the engine's tag for the owning component, carried by trigger events
        /// World pose and scale of the collider's object. With a body, the collider is attached at the
        /// pose relative to the body's pose at this moment and moves with it from then on.
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
        BodyId body{};
    };

    enum class TriggerEventKind : std::uint8_t { Enter, Stay, Exit };

    /// One trigger report of a step. `trigger` is the trigger collider of the pair (the lower id when both
    /// are triggers); the user tags are copied so that an Exit can still be routed after a removal.
    struct TriggerEvent {
        TriggerEventKind kind;
        ColliderId trigger;
        ColliderId other;
        std::uint64_t triggerUser;
        std::uint64_t otherUser;
    };

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void setGravity(glm::vec3 g);
    glm::vec3 gravity() const;

    // Bodies. Calls with an id that is no longer valid do nothing (getters return zero values).
    BodyId addBody(const BodyDesc& desc);
    /// Removes the body; its colliders stay where they are, as static colliders.
    void removeBody(BodyId id);
    bool contains(BodyId id) const;
    /// Teleports the body (wakes it). For a kinematic body this is how it moves: Bullet derives the
    /// velocity it pushes dynamic bodies with from the pose change over the next step.
    void setBodyPose(BodyId id, glm::vec3 position, glm::quat rotation);
    glm::vec3 bodyPosition(BodyId id) const;
    glm::quat bodyRotation(BodyId id) const;
    glm::vec3 linearVelocity(BodyId id) const;
    glm::vec3 angularVelocity(BodyId id) const;
    /// Ignored for kinematic bodies. A non-zero velocity wakes the body.
    void setLinearVelocity(BodyId id, glm::vec3 v);
    void setAngularVelocity(BodyId id, glm::vec3 w);
    /// Adds to the velocity regardless of mass and wakes the body; ignored for kinematic bodies.
    void addVelocityChange(BodyId id, glm::vec3 dv);
    /// Switching to kinematic zeroes the velocities; switching back restores mass and gravity.
    void setKinematic(BodyId id, bool kinematic);
    bool isKinematic(BodyId id) const;
    void setMass(BodyId id, float mass);
    void setDamping(BodyId id, float linearDamping, float angularDamping);
    void setUseGravity(BodyId id, bool useGravity);
    void setFreezeRotation(BodyId id, glm::bvec3 freeze);
    void setSleepThreshold(BodyId id, float threshold);
    bool isSleeping(BodyId id) const;
    void wakeUp(BodyId id);
    std::uint64_t bodyUser(BodyId id) const;

    /// What a character move did: where the body ended, the velocity left once the parts pointing into
    /// the solids it touched were removed, and whether one of those solids was under it (a contact normal
    /// within 45 degrees of `up`).
    struct SlideResult {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        bool onFloor = false;
        int contacts = 0;
    };
    /// The character move of a kinematic body: moves it by `velocity * dt`, then pushes it out of every
    /// static solid it overlaps (Bullet's contact test on its solid shape), sliding along them. Other bodies
    /// and triggers are no obstacle. Nothing sweeps the motion, so a move longer than the obstacle's
    /// thickness can pass through it. Does nothing to a dynamic body (returns its pose and `velocity`).
    SlideResult moveAndSlide(BodyId id, glm::vec3 velocity, float dt, glm::vec3 up);

    // Colliders. Calls with an id that is no longer valid do nothing.
    ColliderId addCollider(const ColliderDesc& desc);
    /// Removes the collider; pairs it was in report Exit on the next step.
    void removeCollider(ColliderId id);
    bool contains(ColliderId id) const;
    /// A disabled collider neither collides nor triggers; disabling reports Exit on the next step,
    /// re-enabling Enter.
    void setColliderEnabled(ColliderId id, bool enabled);
    void setColliderTrigger(ColliderId id, bool isTrigger);
    void setColliderShape(ColliderId id, const ColliderShape& shape);
    /// World pose of the collider's object. For a static collider this moves it (bodies resting on it
    /// wake up); for an attached one it re-attaches at this pose relative to the body's current pose.
    void setColliderPose(ColliderId id, glm::vec3 position, glm::quat rotation);
    /// World scale of the collider's object. While any axis is about 0 the collider is inactive (it
    /// neither collides nor triggers), as during a pop-in from scale 0.
    void setColliderScale(ColliderId id, glm::vec3 scale);
    /// Attaches to a body at the collider's current world pose relative to the body's pose; an invalid
    /// body id detaches it, leaving it static where it is.
    void attachCollider(ColliderId id, BodyId body);
    BodyId colliderBody(ColliderId id) const;
    bool isColliderEnabled(ColliderId id) const;
    bool isColliderTrigger(ColliderId id) const;
    /// Enabled, scale not ~0, and alive: the collider takes part in collisions and triggers.
    bool isColliderActive(ColliderId id) const;
    std::uint64_t colliderUser(ColliderId id) const;
    /// The collider's shape in world space (its current pose and scale).
    PhysicsShape colliderWorldShape(ColliderId id) const;
    /// The point of the collider (surface or inside) closest to `p`, in world space; `p` when inside.
    glm::vec3 closestPoint(ColliderId id, glm::vec3 p) const;

    /// Runs exactly one simulation step of `dt` seconds, then finds this step's trigger events.
    void step(float dt);
    /// The trigger events of the last step, sorted by (trigger, other) ids; per pair Enter comes before
    /// Stay. Valid until the next step.
    std::span<const TriggerEvent> triggerEvents() const;
    /// Pairs overlapping after the last step (one per pair, trigger first).
    std::size_t overlapCount() const;
    std::uint64_t stepCount() const;
    /// Static solids and bodies in Bullet now (triggers are never there), at most `maxSolidObjects`.
    std::size_t solidObjectCount() const;
    /// Solids and bodies left out so far because Bullet held `maxSolidObjects` already.
    std::size_t refusedObjectCount() const;
    /// Bullet's broadphase has a fixed number of handles; past it, solids and bodies are left out.
    static constexpr std::size_t maxSolidObjects = 32766;
    /// A lower limit than Bullet's (tests reach it without building tens of thousands of objects).
    void setSolidObjectLimit(std::size_t limit);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bw::platform::detail
