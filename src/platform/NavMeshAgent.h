#pragma once

#include "platform/Component.h"
#include "platform/detail/NavWorld.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bw::platform {

class NavMeshSystem;

/// Walks its object over the navigation mesh: game code sets a destination and a speed and reads the
/// path state; every frame, after the update pass, the navigation system moves the agent and puts its
/// object's transform where the agent stands (turned towards where it goes). Moving the transform from
/// outside while the agent is enabled warps the agent there. Disabled, it leaves the mesh and the
/// transform is free; enabled again, it joins the mesh where the object stands.
class NavMeshAgent final : public Component {
public:
    // Settings, read every frame (game code may change them at any time).
    float speed = 3.5f;            // metres per second along the path
    float acceleration = 8.0f;     // metres per second squared; also its braking
    float angularSpeed = 120.0f;   // degrees per second of turning towards the direction of travel
    float stoppingDistance = 0.0f; // stops once the remaining distance is within this
    float radius = 0.4f;           // keeps this far from other agents
    float height = 1.8f;
    float baseOffset = 0.0f;    // the object stands this far above the agent's point on the mesh
    bool updateRotation = true; // turn the object towards the direction of travel
    /// Holds the agent where it is (it brakes to a standstill) and keeps its path.
    bool isStopped = false;

    // State, refreshed every frame by the navigation system (and at once by SetDestination).
    glm::vec3 velocity{0.0f};
    glm::vec3 destination{0.0f}; // the walkable point it heads for
    /// Distance left along the path's corners; 0 without a path; frozen at the stop once arrived (never
    /// above the stopping distance then). While a path is pending: the straight distance to the destination.
    float remainingDistance = 0.0f;
    bool pathPending = false;   // a destination was set and its path is not computed yet
    bool hasPath = false;       // following a path; false again once arrived
    bool isPathPartial = false; // the destination is out of reach: the path ends at the closest point
    bool isOnNavMesh = false;   // placed on the mesh (false while disabled or too far from it)

    NavMeshAgent();
    ~NavMeshAgent() override;

    /// Heads for `target`, moved onto the mesh first. False when the agent is not on the mesh (or off).
    bool SetDestination(glm::vec3 target);
    /// Drops the path; the agent brakes to a standstill.
    void ResetPath();
    /// Puts the agent (and its object) at `position`, snapped onto the mesh within 2 m, and drops its path.
    bool Warp(glm::vec3 position);

    void onEnable() override;
    void onDisable() override;

private:
    friend class NavMeshSystem;
    detail::NavAgentId id_ = detail::NavAgentId::None;
    bool wantsPath_ = false;          // a destination is being pursued (kept across mesh rebuilds)
    glm::vec3 requested_{0.0f};       // the destination as given
    glm::vec3 writtenPosition_{0.0f}; // where the system last put the transform
    glm::quat writtenRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint64_t writtenVersion_ = 0; // the transform's version right after that
    bool warnedOffMesh_ = false;
};

} // namespace bw::platform
