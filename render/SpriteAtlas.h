#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::render {

// The game's built-in pictures (bubbles, dots, marks, settings symbols, joystick parts), drawn at
// start from signed distance functions into one RGBA atlas, so the game ships no image files.
// Sprites are mostly white so that a tint colours them. CPU only: the renderer uploads `pixels()`.
class SpriteAtlas final {
public:
    static constexpr int cellSize = 128;
    static constexpr int columns = 8;

    /// Draws every built-in sprite.
    void build();
    /// The sprite id by name, or -1.
    int find(std::string_view name) const;
    /// Atlas UVs (u0, v0, u1, v1) of a sprite, v down; sprite -1 or unknown gives the white sprite.
    glm::vec4 uvRect(int id) const;
    const std::vector<std::string>& names() const { return names_; }

    int width() const { return columns * cellSize; }
    int height() const { return rows_ * cellSize; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    /// Colour (straight alpha) at a point of a sprite cell, p in [-1, 1]^2 with y up; `px` is one pixel.
    using Shader = std::function<glm::vec4(glm::vec2 p, float px)>;

private:
    void add(std::string name, const Shader& shader);

    std::vector<std::string> names_;
    std::vector<Shader> shaders_;
    int rows_ = 0;
    std::vector<std::uint8_t> pixels_;
};

} // namespace bw::render
