/*
 * The methods here reach the world's NavMeshSystem and hand over the agent itself, so the
 * component holds settings and state while the system does the path and movement work. Enabling
 * registers the agent and disabling takes it out again; destinations, resets and warps pass
 * straight through, with the system's answer as the result. The registration at the end exposes
 * settings, state and operations by name.
 */
#include "platform/NavMeshAgent.h"

#include "platform/NavMeshSystem.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw::platform {

NavMeshAgent::NavMeshAgent() = default;
NavMeshAgent::~NavMeshAgent() = default;

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    return world().system<NavMeshSystem>().setDestination(*this, target);
}

void NavMeshAgent::ResetPath() {
    world().system<NavMeshSystem>().resetPath(*this);
}

bool NavMeshAgent::Warp(glm::vec3 position) {
    return world().system<NavMeshSystem>().warp(*this, position);
}

void NavMeshAgent::onEnable() {
    world().system<NavMeshSystem>().add(*this);
}

void NavMeshAgent::onDisable() {
    // Uses findSystem rather than system because the world may hold no navigation system when the
    // agent is disabled; there is nothing to leave then.
    if (auto* s = world().findSystem<NavMeshSystem>()) s->remove(*this);
}

BW_REGISTER_COMPONENT(NavMeshAgent) {
    r.field("speed", &NavMeshAgent::speed);
    r.field("acceleration", &NavMeshAgent::acceleration);
    r.field("angularSpeed", &NavMeshAgent::angularSpeed);
    r.field("stoppingDistance", &NavMeshAgent::stoppingDistance);
    r.field("radius", &NavMeshAgent::radius);
    r.field("height", &NavMeshAgent::height);
    r.field("baseOffset", &NavMeshAgent::baseOffset);
    r.field("updateRotation", &NavMeshAgent::updateRotation);
    r.field("isStopped", &NavMeshAgent::isStopped);
    // State: readable by the control channel; writes are overwritten by the next frame.
    r.field("velocity", &NavMeshAgent::velocity);
    r.field("destination", &NavMeshAgent::destination);
    r.field("remainingDistance", &NavMeshAgent::remainingDistance);
    r.field("pathPending", &NavMeshAgent::pathPending);
    r.field("hasPath", &NavMeshAgent::hasPath);
    r.field("isPathPartial", &NavMeshAgent::isPathPartial);
    r.field("isOnNavMesh", &NavMeshAgent::isOnNavMesh);
    r.op("SetDestination", &NavMeshAgent::SetDestination);
    r.op("ResetPath", &NavMeshAgent::ResetPath);
    r.op("Warp", &NavMeshAgent::Warp);
}

} // namespace bw::platform
