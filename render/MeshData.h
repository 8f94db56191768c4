#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::render {

// One vertex of a procedural mesh. `outlineDir` is the mean of the normals of every vertex at the
// same position: pushing along it grows the mesh without opening gaps at hard edges, which is what
// the inverted-hull outline needs.
struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec2 uv{0.0f};
    glm::vec3 outlineDir{0.0f};
};

// A triangle mesh on the CPU, before upload. Triangles wind counter-clockwise seen from outside in a
// right-handed frame; the world is left-handed, so the renderer treats clockwise as front facing.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
};

} // namespace bw::render
