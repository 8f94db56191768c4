#pragma once

#include <glm/glm.hpp>

namespace bw::render {

// Patterns the mesh shader computes from the UVs, so no texture files are needed. Stripes run across
// u (a belt scrolls by moving the u offset), checker and tiles repeat once per UV unit.
enum class TextureKind : int { None = 0, Stripes = 1, Checker = 2, Tiles = 3, Dots = 4 };

// How a mesh instance is shaded. Colours are sRGB; alpha below 1 draws the instance in the sorted
// transparent pass.
struct Material {
    glm::vec4 color{1.0f};
    TextureKind texture = TextureKind::None;
    glm::vec2 uvOffset{0.0f};
    glm::vec2 uvScale{1.0f};
    float patternStrength = 0.25f; // how much darker the pattern's dark parts are, 0..1
    float emission = 0.0f;         // 0: lit normally, 1: shows its colour at full brightness
    bool lit = true;               // false: flat colour, no light or shadow
};

} // namespace bw::render
