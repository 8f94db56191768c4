/*
 * Composes models from placed primitives: add fixes each part's local matrix once, and appendTo
 * combines it with the object's matrix for a frame's list.
 */
#include "render/Model.h"

#include "render/RenderList.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bw::render {

Model& Model::add(MeshId mesh, glm::vec3 offset, glm::vec3 size, const Material& material, glm::vec3 eulerDegrees) {
    const glm::vec3 r = glm::radians(eulerDegrees);
    const glm::quat q = glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
                        glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    ModelPart p;
    p.mesh = mesh;
    // The rightmost matrix acts first, so size stretches the mesh along its own axes before the
    // rotation tilts them.
    p.local = glm::translate(glm::mat4(1.0f), offset) * glm::mat4_cast(q) * glm::scale(glm::mat4(1.0f), size);
    p.material = material;
    parts.push_back(p);
    return *this;
}

void Model::appendTo(RenderList& list, const glm::mat4& world, glm::vec4 tint, bool outline,
                     glm::vec4 outlineColor) const {
    for (const ModelPart& p : parts) {
        MeshInstance inst;
        inst.mesh = p.mesh;
        inst.material = p.material;
        // Alpha is multiplied too: a tint alpha of 0.5 makes an opaque part half transparent.
        inst.material.color *= tint;
        inst.world = world * p.local;
        inst.outline = outline;
        inst.outlineColor = outlineColor;
        list.meshes.push_back(inst);
    }
}

} // namespace bw::render
