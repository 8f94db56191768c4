/*
 * Forwards enabling and disabling to the navigation system and computes the box that system cuts
 * out of the mesh.
 */
#include "platform/NavMeshObstacle.h"

#include "platform/NavMeshSystem.h"
#include "platform/Reflection.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace bw::platform {

void NavMeshObstacle::onEnable() {
    world().system<NavMeshSystem>().add(*this);
}

void NavMeshObstacle::onDisable() {
    if (auto* s = world().findSystem<NavMeshSystem>()) s->remove(*this);
}

detail::NavBox NavMeshObstacle::worldBox() const {
    const Transform& t = transform();
    // NavBox takes half extents: size (2, 1, 4) at scale (1, 2, -1) gives (1, 1, 2), with abs
    // dropping the sign of a mirrored scale.
    return detail::NavBox{t.transformPoint(center), glm::abs(0.5f * size * t.lossyScale()), t.rotation()};
}

BW_REGISTER_COMPONENT(NavMeshObstacle) {
    r.field("center", &NavMeshObstacle::center);
    r.field("size", &NavMeshObstacle::size);
}

} // namespace bw::platform
