#pragma once

#include "platform/Handle.h"
#include "platform/World.h"

#include <glm/glm.hpp>

#include <memory>
#include <vector>

namespace bw::platform {

class Collider;
class Rigidbody;
namespace detail {
class PhysicsWorld;
}

/// The world's physics: registers bodies and colliders while they are enabled, moves kinematic bodies
/// and static colliders from their transforms before each fixed step (and teleports a dynamic body whose
/// transform was set from outside), steps the simulation, writes dynamic bodies back to their transforms,
/// and delivers the step's trigger events to the components of both objects.
class PhysicsSystem final : public WorldSystem {
public:
    explicit PhysicsSystem(World& world);
    ~PhysicsSystem() override;

    void fixedStep(float dt) override;
    void sceneLoaded() override { refusalReported_ = false; }
    int order() const override { return 0; }

    void add(Collider& c);
    void remove(Collider& c);
    void add(Rigidbody& b);
    void remove(Rigidbody& b);
    void updateShape(Collider& c);
    void updateBody(Rigidbody& b);

    detail::PhysicsWorld& physics() { return *physics_; }
    std::size_t triggerEventCount() const { return lastEvents_; }

private:
    struct ColliderEntry {
        Handle<Collider> collider;
        std::uint64_t id;
        std::uint64_t version; // transform version last sent
    };
    struct BodyEntry {
        Handle<Rigidbody> body;
        std::uint64_t id;
        std::uint64_t version; // transform version last sent or written back
    };

    void syncBeforeStep();
    void writeBack();
    void dispatch();
    void attachCollidersOf(Rigidbody& b);

    struct Sent;
    std::unique_ptr<detail::PhysicsWorld> physics_;
    std::unique_ptr<Sent> sent_;

    std::vector<ColliderEntry> colliders_;
    std::vector<BodyEntry> bodies_;
    std::size_t lastEvents_ = 0;
    std::size_t refusedSeen_ = 0;
    bool refusalReported_ = false; // once per scene: the refusal names the scene that overfilled the world
};

/// How many Bullet objects the trees under `roots` bring when enabled: static solid colliders and rigid
/// bodies (a body's solids are one object with it; triggers none).
std::size_t solidPhysicsObjects(const std::vector<GameObject*>& roots);

} // namespace bw::platform
