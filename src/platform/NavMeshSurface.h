#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw::platform {

/// Marks its object as walkable floor for the navigation mesh: a box (or, with a zero height, a plane) in
/// the object's local space, scaled, turned and placed with it. The mesh is built from every active surface
/// and obstacle when a scene has loaded; a surface added or removed later makes the whole mesh rebuild.
/// The first surface's agent settings (clearances) are those of the whole mesh.
class NavMeshSurface final : public Component {
public:
    glm::vec3 center{0.0f};           // local
    glm::vec3 size{1.0f, 0.0f, 1.0f}; // local; y = 0 is a plane through `center`
    float agentRadius = 0.4f;         // metres kept clear of walls and obstacles
    float agentHeight = 1.8f;
    float agentClimb = 0.3f;  // highest step walked up, metres
    float agentSlope = 45.0f; // steepest walkable floor, degrees

    void onEnable() override;
    void onDisable() override;
};

} // namespace bw::platform
