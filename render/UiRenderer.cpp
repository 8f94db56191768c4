#include "render/UiRenderer.h"

#include "render/IconAtlas.h"
#include "render/SpriteAtlas.h"

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace bw::render {

namespace {

// The corners of `r` through the command's transform, top-left first as seen when upright.
void rectCorners(glm::vec4 r, const glm::mat3& m, glm::vec3 (&c)[4]) {
    const glm::vec2 p[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 q = m * glm::vec3(p[i], 1.0f);
        c[i] = {q.x, q.y, 0.0f};
    }
}

// The upright box around the transformed rectangle (what a scissor can cut).
glm::vec4 boundsOf(glm::vec4 r, const glm::mat3& m) {
    glm::vec3 c[4];
    rectCorners(r, m, c);
    glm::vec2 lo(c[0]), hi(c[0]);
    for (const glm::vec3& q : c) {
        lo = glm::min(lo, glm::vec2(q));
        hi = glm::max(hi, glm::vec2(q));
    }
    return {lo, hi - lo};
}

glm::vec4 intersect(glm::vec4 a, glm::vec4 b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A square-cornered, borderless rectangle, upright and unscaled, whose edges lie on pixel lines: the
// distance maths would give every pixel it covers full coverage, so it can draw as a plain fill.
bool coversWholePixels(const UiDrawList::Command& cmd, const glm::vec3 (&c)[4]) {
    if (cmd.radius > 0.0f || cmd.borderWidth > 0.0f) return false;
    const glm::mat3& m = cmd.transform;
    if (m[0][0] != 1.0f || m[0][1] != 0.0f || m[1][0] != 0.0f || m[1][1] != 1.0f) return false;
    const auto whole = [](float v) { return v == std::floor(v); };
    return whole(c[0].x) && whole(c[0].y) && whole(c[2].x) && whole(c[2].y);
}

} // namespace

bool UiRenderer::init(const FontAtlas& font, const SpriteAtlas& sprites, const IconAtlas& icons, std::string& error) {
    font_ = &font;
    sprites_ = &sprites;
    icons_ = &icons;
    // Screen UI quads are large (panels, pills, buttons): each draws with its own mode's program.
    return batch_.init(error, true);
}

int UiRenderer::draw(const UiDrawList& list, int width, int height) {
    batch_.clear();
    segments_.clear();
    clipStack_.clear();
    segments_.push_back({0, 0, glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)});
    auto currentClip = [&] { return clipStack_.empty() ? glm::vec4(0.0f, 0.0f, -1.0f, 0.0f) : clipStack_.back(); };
    auto startSegment = [&] {
        Segment& last = segments_.back();
        last.quadCount = batch_.quadCount() - last.firstQuad;
        segments_.push_back({batch_.quadCount(), 0, currentClip()});
    };

    for (const UiDrawList::Command& cmd : list.commands()) {
        glm::vec3 c[4];
        switch (cmd.kind) {
        case UiDrawList::Kind::Quad:
            rectCorners(cmd.rect, cmd.transform, c);
            if (cmd.image.source == ImageRef::Source::Solid && coversWholePixels(cmd, c)) {
                batch_.fill(c, cmd.color, glm::vec2(cmd.rect.z, cmd.rect.w) * 0.5f);
            } else if (cmd.image.source == ImageRef::Source::Solid) {
                batch_.solid(c, cmd.color, glm::vec2(cmd.rect.z, cmd.rect.w) * 0.5f, cmd.radius, cmd.borderWidth,
                             cmd.borderColor);
            } else if (cmd.image.source == ImageRef::Source::Sprite) {
                batch_.textured(c, sprites_->uvRect(cmd.image.index), cmd.color, SpriteBatch::Mode::Sprite);
            } else if (icons_->has(cmd.image.index)) {
                batch_.textured(c, icons_->uvRect(cmd.image.index), cmd.color, SpriteBatch::Mode::Icon);
            }
            break;
        case UiDrawList::Kind::Text: {
            glyphs_.clear();
            font_->layout(list.textOf(cmd), cmd.text, cmd.rect, glyphs_);
            // Outline width as a fraction of the text size, converted to distance-field units.
            const float outline =
                std::clamp(cmd.text.outlineWidth * FontAtlas::bakeSize * 0.5f / FontAtlas::spreadPixels, 0.0f, 0.45f);
            for (const FontAtlas::GlyphQuad& g : glyphs_) {
                rectCorners(glm::vec4(g.p0, g.p1 - g.p0), cmd.transform, c);
                batch_.glyph(c, glm::vec4(g.uv0, g.uv1), cmd.text.color, cmd.text.outlineColor, outline);
            }
            break;
        }
        case UiDrawList::Kind::PushClip: {
            const glm::vec4 clip = boundsOf(cmd.rect, cmd.transform);
            clipStack_.push_back(clipStack_.empty() ? clip : intersect(clipStack_.back(), clip));
            startSegment();
            break;
        }
        case UiDrawList::Kind::PopClip:
            if (!clipStack_.empty()) clipStack_.pop_back();
            startSegment();
            break;
        }
    }
    segments_.back().quadCount = batch_.quadCount() - segments_.back().firstQuad;
    lastQuads_ = batch_.quadCount();
    if (batch_.quadCount() == 0) return 0;
    // Each run of one kind is a draw call: kinds that alternate without covering each other (an icon
    // beside its label, button after button) draw together.
    for (const Segment& s : segments_) batch_.groupByMode(s.firstQuad, s.quadCount);
    batch_.upload();

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const glm::mat4 pixels = glm::ortho(0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, -1.0f, 1.0f);
    int drawCalls = 0;
    for (const Segment& s : segments_) {
        if (s.quadCount == 0) continue;
        if (s.clip.z >= 0.0f) {
            if (s.clip.z <= 0.0f || s.clip.w <= 0.0f) continue;
            glEnable(GL_SCISSOR_TEST);
            glScissor(static_cast<GLint>(s.clip.x),
                      static_cast<GLint>(static_cast<float>(height) - s.clip.y - s.clip.w),
                      static_cast<GLsizei>(s.clip.z), static_cast<GLsizei>(s.clip.w));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        drawCalls += batch_.draw(pixels, s.firstQuad, s.quadCount);
    }
    glDisable(GL_SCISSOR_TEST);
    // Depth writes back on: a clear with them off keeps the depth and has to mask every pixel's stencil
    // byte apart from it, which the software rasteriser does pixel by pixel instead of as one fill.
    glDepthMask(GL_TRUE);
    return drawCalls;
}

} // namespace bw::render
