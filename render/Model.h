#pragma once

#include "render/Material.h"
#include "render/PrimitiveMesh.h"

#include <glm/glm.hpp>

#include <vector>

namespace bw::render {

struct RenderList;

// One mesh of a model, placed relative to the model's origin.
struct ModelPart {
    MeshId mesh = 0;
    glm::mat4 local{1.0f};
    Material material;
};

// A low-poly model composed of primitive parts (an item, a machine, a character's body).
struct Model {
    std::vector<ModelPart> parts;

    /// Adds one part: `mesh` scaled by `size`, rotated by `eulerDegrees` (z, then x, then y) and moved to `offset`.
    Model& add(MeshId mesh, glm::vec3 offset, glm::vec3 size, const Material& material,
               glm::vec3 eulerDegrees = glm::vec3(0.0f));
    /// Appends one mesh instance per part; `tint` multiplies each part's colour.
    void appendTo(RenderList& list, const glm::mat4& world, glm::vec4 tint = glm::vec4(1.0f), bool outline = false,
                  glm::vec4 outlineColor = glm::vec4(1.0f)) const;
};

} // namespace bw::render
