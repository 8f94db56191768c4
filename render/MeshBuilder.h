#pragma once

#include "render/MeshData.h"

#include <glm/glm.hpp>

namespace bw::render {

// Procedural low-poly meshes. Each fits the unit cube centred at the origin (so a scale gives its size
// in world units), except the capsule (diameter 1, height 2) and the flat plane and quad.
// Curved sides have smooth normals, caps and flat faces hard ones. Segment counts are multiples of four
// so that the silhouette touches the bounds exactly.
class MeshBuilder final {
public:
    static MeshData box();
    /// A box with rounded edges of `radius` (in unit-cube units, below 0.5), `steps` segments per rounding.
    static MeshData roundedBox(float radius = 0.12f, int steps = 1);
    static MeshData cylinder(int segments = 12);
    static MeshData cone(int segments = 12);
    static MeshData sphere(int segments = 12, int rings = 6);
    static MeshData capsule(int segments = 12, int capRings = 3);
    /// A ring lying in the xz plane: outer diameter 1, tube diameter `tubeDiameter`.
    static MeshData torus(float tubeDiameter = 0.3f, int segments = 12, int tubeSegments = 8);
    /// 1 x 1 in the xz plane, facing +y.
    static MeshData plane();
    /// 1 x 1 in the xy plane, facing -z (towards a camera that looks along +z).
    static MeshData quad();
    /// A ramp: full bottom and back (+z) face, the slope rising from the front bottom edge (-z) to the top
    /// of the back face.
    static MeshData wedge();

    /// Recomputes the bounds and each vertex's outline direction from the positions and normals.
    static void finish(MeshData& mesh);

private:
    static void addQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 n);
};

} // namespace bw::render
