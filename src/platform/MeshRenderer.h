#pragma once

#include "platform/Component.h"
#include "platform/Reflection.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {

/// One primitive of a model, placed relative to its object.
struct MeshPart {
    std::string mesh =
        "box"; ///< "box", "roundedbox", "cylinder", "cone", "sphere", "capsule", "torus", "plane", "quad", "wedge"
    glm::vec3 position{0.0f};
    glm::vec3 rotation{0.0f}; ///< Euler degrees, z then x then y
    glm::vec3 scale{1.0f};
    glm::vec4 color{1.0f};    ///< sRGB; alpha below 1 draws it see-through
    std::int32_t texture = 0; ///< pattern: 0 none, 1 stripes (across u), 2 checker, 3 tiles, 4 dots
    glm::vec2 uvScale{1.0f};
    std::int32_t material = 0; ///< index into the renderer's texture offsets
    bool lit = true;
    float emission = 0.0f; ///< 0 lit normally .. 1 full colour regardless of light

    /// Resolved mesh id, filled in by the renderer on first use; never saved.
    mutable std::int32_t resolvedMesh = -1;

    /// The renderer's last placement of this part in the world, kept for the next frame: used again while
    /// the part's position, rotation and scale are the same to the bit and its object's transform has the
    /// same version (Transform::version); never saved.
    struct Placement {
        glm::vec3 position{0.0f}, rotation{0.0f}, scale{0.0f};
        std::uint64_t objectVersion = 0; // 0: nothing kept (a transform never changed has version 0 too)
        glm::mat4 world{1.0f};
        std::uint64_t shape = 0; // what the renderer's stillness tracker knows it by (mesh and world matrix)
    };
    mutable Placement placement;

    static constexpr auto bwFields() {
        return std::make_tuple(recordField("mesh", &MeshPart::mesh), recordField("position", &MeshPart::position),
                               recordField("rotation", &MeshPart::rotation), recordField("scale", &MeshPart::scale),
                               recordField("color", &MeshPart::color), recordField("texture", &MeshPart::texture),
                               recordField("uvScale", &MeshPart::uvScale), recordField("material", &MeshPart::material),
                               recordField("lit", &MeshPart::lit), recordField("emission", &MeshPart::emission));
    }
};

/// The visible model of an object: low-poly primitives the renderer draws at the object's transform.
/// Plain data: game code sets colours and texture offsets (a scrolling belt), the renderer reads them.
class MeshRenderer final : public Component {
public:
    std::vector<MeshPart> parts;
    glm::vec4 color{1.0f};                 ///< multiplies every part's colour (the material colour)
    std::vector<glm::vec2> textureOffsets; ///< UV offset per material index; missing entries are zero
    bool castShadows = true;

    /// Sets the UV offset of material `materialIndex` (grows the list as needed).
    void SetTextureOffset(std::int32_t materialIndex, glm::vec2 offset);
    glm::vec2 GetTextureOffset(std::int32_t materialIndex);
    glm::vec2 textureOffset(std::int32_t materialIndex) const;
};

} // namespace bw::platform
