#pragma once

#include "render/FontAtlas.h"
#include "render/SpriteBatch.h"
#include "render/UiDrawList.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace bw::render {

class IconAtlas;
class SpriteAtlas;

// Draws a UiDrawList over the frame: batched quads (solid, rounded, bordered, sprites, icons) and
// distance-field text, one draw call per clip region. Owned by the Renderer, which gives it the atlases.
class UiRenderer final {
public:
    bool init(const FontAtlas& font, const SpriteAtlas& sprites, const IconAtlas& icons, std::string& error);
    void setTextures(unsigned font, unsigned sprites, unsigned icons) { batch_.setTextures(font, sprites, icons); }
    /// Draws on the bound framebuffer with a viewport of `width` x `height` pixels; returns draw calls.
    int draw(const UiDrawList& list, int width, int height);
    std::size_t lastQuadCount() const { return lastQuads_; }

private:
    struct Segment {
        std::size_t firstQuad = 0;
        std::size_t quadCount = 0;
        glm::vec4 clip{0.0f}; // x, y, w, h in top-down pixels; width < 0: no clip
    };

    bool addSolidInPieces(const UiDrawList::Command& cmd, const glm::vec3 (&corners)[4]);

    const FontAtlas* font_ = nullptr;
    const SpriteAtlas* sprites_ = nullptr;
    const IconAtlas* icons_ = nullptr;
    SpriteBatch batch_;
    std::vector<Segment> segments_;
    std::vector<glm::vec4> clipStack_;
    std::vector<FontAtlas::GlyphQuad> glyphs_;
    std::size_t lastQuads_ = 0;
};

} // namespace bw::render
