/*
 * Registers the floor with the navigation system while it is enabled and exposes its box and
 * clearances by name.
 */
#include "platform/NavMeshSurface.h"

#include "platform/NavMeshSystem.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw::platform {

void NavMeshSurface::onEnable() {
    world().system<NavMeshSystem>().add(*this);
}

void NavMeshSurface::onDisable() {
    // A null result means the world has no navigation system, so there is no surface list to
    // leave.
    if (auto* s = world().findSystem<NavMeshSystem>()) s->remove(*this);
}

BW_REGISTER_COMPONENT(NavMeshSurface) {
    r.field("center", &NavMeshSurface::center);
    r.field("size", &NavMeshSurface::size);
    r.field("agentRadius", &NavMeshSurface::agentRadius);
    r.field("agentHeight", &NavMeshSurface::agentHeight);
    r.field("agentClimb", &NavMeshSurface::agentClimb);
    r.field("agentSlope", &NavMeshSurface::agentSlope);
}

} // namespace bw::platform
