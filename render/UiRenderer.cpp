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

// Colours go to the GPU as bytes: below half a step, an alpha is none.
bool seen(const glm::vec4& color) {
    return color.a >= 0.5f / 255.0f;
}

// Whether a quad or text leaves any mark: with premultiplied blending a colour of no alpha adds nothing.
bool leavesAMark(const UiDrawList::Command& cmd) {
    if (cmd.kind == UiDrawList::Kind::Text)
        return seen(cmd.text.color) || (cmd.text.outlineWidth > 0.0f && seen(cmd.text.outlineColor));
    const bool border = cmd.image.source == ImageRef::Source::Solid && cmd.borderWidth > 0.0f;
    return seen(cmd.color) || (border && seen(cmd.borderColor));
}

bool unscaledUpright(const glm::mat3& m) {
    return m[0][0] == 1.0f && m[0][1] == 0.0f && m[1][0] == 0.0f && m[1][1] == 1.0f;
}

// A square-cornered, borderless rectangle, upright and unscaled, whose edges lie on pixel lines: the
// distance maths would give every pixel it covers full coverage, so it can draw as a plain fill.
bool coversWholePixels(const UiDrawList::Command& cmd, const glm::vec3 (&c)[4]) {
    if (cmd.radius > 0.0f || cmd.borderWidth > 0.0f) return false;
    if (!unscaledUpright(cmd.transform)) return false;
    const auto whole = [](float v) { return v == std::floor(v); };
    return whole(c[0].x) && whole(c[0].y) && whole(c[2].x) && whole(c[2].y);
}

// The corners of the upright box (x0, y0)-(x1, y1), top-left first.
void boxCorners(float x0, float y0, float x1, float y1, glm::vec3 (&c)[4]) {
    c[0] = {x0, y0, 0.0f};
    c[1] = {x1, y0, 0.0f};
    c[2] = {x1, y1, 0.0f};
    c[3] = {x0, y1, 0.0f};
}

} // namespace

// An upright, unscaled solid box of some size: the pixels further inside than its border and its corners'
// rounding, by a pixel and a half, all come out of the distance maths at full coverage in the fill colour.
// Those (a cross of whole-pixel rectangles) draw as fills, the frame around them with the distance maths,
// each piece shading its pixels as the whole quad would; false when the box has no such inside.
bool UiRenderer::addSolidInPieces(const UiDrawList::Command& cmd, const glm::vec3 (&c)[4]) {
    if (!unscaledUpright(cmd.transform)) return false;
    const glm::vec2 half = glm::vec2(cmd.rect.z, cmd.rect.w) * 0.5f;
    const float radius = std::max(0.0f, std::min(cmd.radius, std::min(half.x, half.y)));
    const float border = std::max(0.0f, cmd.borderWidth);
    const float edge = border + 1.0f, corner = std::max(radius, edge);
    const glm::vec2 lo(c[0]), hi(c[2]), centre = (lo + hi) * 0.5f;
    // Lines 0..5 across each axis: the box's edge, past its border, past its rounding, and back.
    float xs[6] = {
        lo.x, std::ceil(lo.x + edge), std::ceil(lo.x + corner), std::floor(hi.x - corner), std::floor(hi.x - edge),
        hi.x};
    float ys[6] = {
        lo.y, std::ceil(lo.y + edge), std::ceil(lo.y + corner), std::floor(hi.y - corner), std::floor(hi.y - edge),
        hi.y};
    if (!(xs[2] < xs[3]) || !(ys[2] < ys[3])) return false;
    const auto piece = [&](int cx0, int cy0, int cx1, int cy1, bool whole) {
        const float x0 = xs[cx0], y0 = ys[cy0], x1 = xs[cx1], y1 = ys[cy1];
        if (!(x0 < x1) || !(y0 < y1)) return;
        glm::vec3 corners[4];
        boxCorners(x0, y0, x1, y1, corners);
        if (whole) {
            // The inside of a box drawn as a border alone leaves no mark.
            if (seen(cmd.color)) batch_.fill(corners, cmd.color, half);
            return;
        }
        const glm::vec2 offsets[4] = {glm::vec2(x0, y0) - centre, glm::vec2(x1, y0) - centre,
                                      glm::vec2(x1, y1) - centre, glm::vec2(x0, y1) - centre};
        batch_.solidPart(corners, offsets, cmd.color, half, radius, border, cmd.borderColor);
    };
    // The frame: the top and bottom rows, the left and right columns between, the four inner corners.
    piece(0, 0, 5, 1, false);
    piece(0, 4, 5, 5, false);
    piece(0, 1, 1, 4, false);
    piece(4, 1, 5, 4, false);
    piece(1, 1, 2, 2, false);
    piece(3, 1, 4, 2, false);
    piece(1, 3, 2, 4, false);
    piece(3, 3, 4, 4, false);
    // The cross inside: the middle column from row 1 to 4, the middle row's sides.
    piece(2, 1, 3, 4, true);
    piece(1, 2, 2, 3, true);
    piece(3, 2, 4, 3, true);
    return true;
}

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
            if (!leavesAMark(cmd)) break;
            rectCorners(cmd.rect, cmd.transform, c);
            if (cmd.image.source == ImageRef::Source::Solid) {
                if (coversWholePixels(cmd, c)) {
                    batch_.fill(c, cmd.color, glm::vec2(cmd.rect.z, cmd.rect.w) * 0.5f);
                } else if (!addSolidInPieces(cmd, c)) {
                    batch_.solid(c, cmd.color, glm::vec2(cmd.rect.z, cmd.rect.w) * 0.5f, cmd.radius, cmd.borderWidth,
                                 cmd.borderColor);
                }
            } else if (cmd.image.source == ImageRef::Source::Sprite) {
                batch_.textured(c, sprites_->uvRect(cmd.image.index), cmd.color, SpriteBatch::Mode::Sprite);
            } else if (icons_->has(cmd.image.index)) {
                batch_.textured(c, icons_->uvRect(cmd.image.index), cmd.color, SpriteBatch::Mode::Icon);
            }
            break;
        case UiDrawList::Kind::Text: {
            if (!leavesAMark(cmd)) break;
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
