#pragma once

#include "render/ShaderProgram.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw::render {

// Textured and shaped quads in one vertex buffer, drawn in the order they were added. Used for the
// world's billboards and particles and for the screen UI. Colours are straight alpha; output is
// premultiplied. Either one program reads the font, sprite and icon atlases at once, so a whole layer is
// one draw call, or (`splitByMode`) each run of quads of one mode draws with that mode's own program, so
// each pixel does only its own mode's work: cheaper for large quads under a software rasteriser.
class SpriteBatch final {
public:
    enum class Mode : int { Solid = 0, Text = 1, Sprite = 2, Icon = 3, Fill = 4 };

    struct Vertex {
        glm::vec3 position;
        glm::vec2 uv;
        glm::u8vec4 color;
        glm::vec4 shape;
        glm::vec4 params;
        glm::u8vec4 color2;
    };

    SpriteBatch() = default;
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    bool init(std::string& error, bool splitByMode = false);
    void setTextures(unsigned font, unsigned sprites, unsigned icons);
    void clear() {
        vertices_.clear();
        modes_.clear();
    }
    std::size_t quadCount() const { return vertices_.size() / 4; }

    /// Corners run top-left, top-right, bottom-right, bottom-left as seen; `uv` is (u0, v0) at the
    /// top-left and (u1, v1) at the bottom-right.
    void solid(const glm::vec3 (&corners)[4], glm::vec4 color, glm::vec2 halfSize, float radius, float border,
               glm::vec4 borderColor);
    /// A piece of a larger solid quad: `offsets` are its corners' positions from the whole quad's centre
    /// (what `solid` gives its own corners), so the piece shades its pixels as the whole quad would.
    void solidPart(const glm::vec3 (&corners)[4], const glm::vec2 (&offsets)[4], glm::vec4 color, glm::vec2 halfSize,
                   float radius, float border, glm::vec4 borderColor);
    /// A rectangle that covers every pixel it touches whole (square corners, no border, edges on pixel
    /// lines): split by mode it draws with a program that only writes its colour; else as `solid`.
    void fill(const glm::vec3 (&corners)[4], glm::vec4 color, glm::vec2 halfSize);
    void textured(const glm::vec3 (&corners)[4], glm::vec4 uv, glm::vec4 color, Mode mode, bool additive = false);
    void glyph(const glm::vec3 (&corners)[4], glm::vec4 uv, glm::vec4 color, glm::vec4 outlineColor, float outline);

    /// Reorders quads [first, first + count) so that quads of one mode draw together wherever that cannot
    /// change the picture: a quad moves back to join the last run of its mode when no quad between them
    /// overlaps it (by their upright boxes on screen). Quads of one mode keep their order among themselves.
    void groupByMode(std::size_t firstQuad, std::size_t quadCount);
    /// The order groupByMode draws quads in: `boxes` are (x0, y0, x1, y1) per quad.
    static std::vector<std::uint32_t> modeGroupedOrder(const std::vector<glm::vec4>& boxes,
                                                       const std::vector<Mode>& modes);

    /// Sends the vertices to the GPU; call once after filling, before `draw`.
    void upload();
    /// Draws quads [first, first + count) with the given matrix and the current depth/blend state, in
    /// order; returns the draw calls it took (with `splitByMode`, one per run of quads of one mode).
    int draw(const glm::mat4& viewProj, std::size_t firstQuad, std::size_t quadCount) const;

private:
    void push(const glm::vec3 (&corners)[4], glm::vec4 uv, glm::vec4 color, glm::vec4 shapeHalf, glm::vec4 params,
              glm::vec4 color2);

    static constexpr int modeCount = 5;
    // One per mode, then the one for every mode.
    ShaderProgram programs_[modeCount + 1];
    int viewProjLocations_[modeCount + 1] = {-1, -1, -1, -1, -1, -1};
    bool splitByMode_ = false;
    unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
    std::size_t indexCapacityQuads_ = 0;
    std::size_t vboCapacityBytes_ = 0;
    unsigned textures_[3] = {0, 0, 0};
    std::vector<Vertex> vertices_;
    std::vector<Mode> modes_; // per quad
    // Scratch for groupByMode.
    std::vector<glm::vec4> boxes_;
    std::vector<Mode> rangeModes_;
    std::vector<Vertex> reordered_;
};

} // namespace bw::render
