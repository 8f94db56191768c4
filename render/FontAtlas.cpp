/*
 * Bakes two font faces into one distance-field atlas and turns UTF-8 text into positioned quads
 * that sample it. Loading must succeed first, since it fills the glyph metrics and kerning, in
 * baked pixels, that measuring and layout read. Requested sizes are line heights, so a size
 * divided by the face's line height is the scale from baked to output pixels. Measuring and layout
 * share one line breaker and one mutable scratch list, so its lines last only until the next such
 * call and calls on one atlas must not overlap between threads.
 */
#include "render/FontAtlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace bw::render {

namespace {

// Decodes one UTF-8 sequence at `i`, advancing it; malformed bytes read as '?'.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = 0;
    std::uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07u;
    } else {
        return '?';
    }
    for (int k = 0; k < extra; ++k) {
        // A missing continuation byte is left unread, so it starts the next sequence: byte C3
        // followed by 'A' gives '?' and then 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
        // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and 3 << 6 | 0x29 is
        // 0xE9, 'é'.
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3Fu);
    }
    return cp;
}

std::vector<std::uint32_t> bakedCodepoints() {
    std::vector<std::uint32_t> cps;
    // The two ranges leave out the control codes 127 to 159. '?' must stay in the first one,
    // because glyph() falls back to it.
    for (std::uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (std::uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    // Euro, bullet, ellipsis, arrows, check and cross marks, multiplication and infinity.
    for (std::uint32_t c : {0x20ACu, 0x2022u, 0x2026u, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2713u, 0x2717u, 0x221Eu})
        cps.push_back(c);
    return cps;
}

} // namespace

bool FontAtlas::load(std::string& error, const std::string& regular, const std::string& bold) {
    pixels_.assign(static_cast<std::size_t>(atlasWidth_) * static_cast<std::size_t>(atlasHeight_), 0);
    // The pen is shared by both faces, so bold carries on in the row where regular stopped.
    // Starting at 1 and stepping one texel past each glyph leaves a gap that keeps filtered
    // sampling off the neighbours.
    int penX = 1, penY = 1, rowHeight = 0;
    if (!bakeFace(faces_[0], regular, error, penX, penY, rowHeight) ||
        !bakeFace(faces_[1], bold, error, penX, penY, rowHeight)) {
        // loaded() only looks at whether there are pixels, so a half-baked atlas has to be emptied
        // to count as not loaded.
        pixels_.clear();
        return false;
    }
    return true;
}

bool FontAtlas::bakeFace(Face& face, const std::string& path, std::string& error, int& penX, int& penY,
                         int& rowHeight) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "font: cannot read " + path + " (package fonts-dejavu-core)";
        return false;
    }
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // The empty check comes first because the font calls read straight from the buffer.
    if (file.empty() || stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0)) == 0) {
        error = "font: " + path + " is not a TrueType font";
        return false;
    }
    const float scale = stbtt_ScaleForPixelHeight(&info, bakeSize);
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    face.ascent = static_cast<float>(ascent) * scale;
    // `descent` is negative below the baseline, so subtracting it adds to the height. `scale` maps
    // ascent minus descent to bakeSize; a font with no line gap therefore gets a line height of
    // 40.
    face.lineHeight = static_cast<float>(ascent - descent + lineGap) * scale;
    const int pad = static_cast<int>(spreadPixels);
    // Field units lost per baked pixel, so that the value falls from 128 on the edge to 0 at the
    // end of the padding: 3 pixels outside, it is 128 - 3 * 21.33 = 64.
    const float distScale = 128.0f / spreadPixels;

    for (std::uint32_t cp : bakedCodepoints()) {
        // Characters the font lacks get no entry and so draw as '?'. '?' itself is kept even when
        // missing, or the fallback would find nothing.
        if (stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) == 0 && cp != '?') continue;
        Glyph g;
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<int>(cp), &advance, &lsb);
        g.advance = static_cast<float>(advance) * scale;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf =
            stbtt_GetCodepointSDF(&info, scale, static_cast<int>(cp), pad, 128, distScale, &w, &h, &xoff, &yoff);
        // A glyph without an outline, such as the space, has no bitmap. It is still stored for its
        // advance, and its zero size tells layout to emit no quad.
        if (sdf != nullptr) {
            // Glyphs fill rows from left to right, and a row is as tall as its tallest glyph. At
            // penX 1000 a glyph 30 wide would need 1031 of 1024 texels, so it opens a new row; the
            // height check must follow, as the wrap moves penY.
            if (penX + w + 1 > atlasWidth_) {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            if (penY + h + 1 > atlasHeight_) {
                stbtt_FreeSDF(sdf, nullptr);
                error = "font: the glyph atlas is full";
                return false;
            }
            for (int y = 0; y < h; ++y) {
                std::copy_n(sdf + y * w, w,
                            pixels_.begin() + static_cast<std::ptrdiff_t>((penY + y) * atlasWidth_ + penX));
            }
            stbtt_FreeSDF(sdf, nullptr);
            g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
            g.size = {static_cast<float>(w), static_cast<float>(h)};
            g.uv0 = {static_cast<float>(penX) / static_cast<float>(atlasWidth_),
                     static_cast<float>(penY) / static_cast<float>(atlasHeight_)};
            g.uv1 = {static_cast<float>(penX + w) / static_cast<float>(atlasWidth_),
                     static_cast<float>(penY + h) / static_cast<float>(atlasHeight_)};
            penX += w + 1;
            rowHeight = std::max(rowHeight, h);
        }
        face.glyphs[cp] = g;
    }
    for (std::uint32_t a = 32; a < 127; ++a) {
        for (std::uint32_t b = 32; b < 127; ++b) {
            // Tabulated now because `info` points into `file`, which ends with this call. The row
            // is the left character and the column the right one: 'A' then 'V' is 33 * 95 + 54 =
            // 3189.
            face.asciiKerning[(a - 32) * 95 + (b - 32)] =
                static_cast<float>(stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b))) *
                scale;
        }
    }
    return true;
}

const FontAtlas::Glyph& FontAtlas::glyph(const Face& face, std::uint32_t cp) const {
    auto it = face.glyphs.find(cp);
    if (it == face.glyphs.end()) it = face.glyphs.find('?');
    return it->second;
}

float FontAtlas::kerning(const Face& face, std::uint32_t left, std::uint32_t right) const {
    if (left < 32 || left >= 127 || right < 32 || right >= 127) return 0.0f;
    return face.asciiKerning[(left - 32) * 95 + (right - 32)];
}

// Sums in baked pixels and scales once at the end. `prev` is 0 only before the first character,
// which has nothing to kern against; layout advances its pen by the same terms, so aligned lines
// match the width found here.
float FontAtlas::lineWidth(const Face& face, std::string_view text, float scale) const {
    float w = 0.0f;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = nextCodepoint(text, i);
        if (prev != 0) w += kerning(face, prev, cp);
        w += glyph(face, cp).advance;
        prev = cp;
    }
    return w * scale;
}

// Lines are byte ranges into `text` that leave out the newline or space they broke at. Empty text
// gives one empty line, and a trailing newline gives an extra one: "a\n" yields {0, 1} and {2, 2}.
void FontAtlas::breakLines(const Face& face, std::string_view text, float scale, float maxWidth, bool wrap,
                           std::vector<Line>& lines) const {
    lines.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (wrap && maxWidth > 0.0f) {
            // Greedy: add word by word while the line fits; a single word wider than the box stays whole.
            std::size_t lineStart = start, lastFit = std::string_view::npos, pos = start;
            while (true) {
                std::size_t space = text.find(' ', pos);
                if (space == std::string_view::npos || space > end) space = end;
                // `lastFit` is npos until the line has its first word, which is taken unmeasured;
                // this is what lets an overwide word through and keeps the loop advancing.
                if (lastFit == std::string_view::npos ||
                    lineWidth(face, text.substr(lineStart, space - lineStart), scale) <= maxWidth) {
                    lastFit = space;
                } else {
                    lines.push_back(
                        {lineStart, lastFit, lineWidth(face, text.substr(lineStart, lastFit - lineStart), scale)});
                    // Restarts just past the space that was broken at and measures the overflowing
                    // word again as the first of its line. With room for five equal characters,
                    // "aa bb cc" gives {0, 5}, then resumes at 6 and gives {6, 8}.
                    lineStart = pos = lastFit + 1;
                    lastFit = std::string_view::npos;
                    continue;
                }
                if (space == end) {
                    lines.push_back(
                        {lineStart, lastFit, lineWidth(face, text.substr(lineStart, lastFit - lineStart), scale)});
                    break;
                }
                pos = space + 1;
            }
        } else {
            lines.push_back({start, end, lineWidth(face, text.substr(start, end - start), scale)});
        }
        if (end == text.size()) break;
        start = end + 1;
    }
}

float FontAtlas::measure(std::string_view text, float size, FontStyle font) const {
    const Face& face = faces_[static_cast<std::size_t>(font)];
    breakLines(face, text, size / face.lineHeight, 0.0f, false, scratchLines_);
    float w = 0.0f;
    for (const Line& l : scratchLines_) w = std::max(w, l.width);
    return w;
}

glm::vec2 FontAtlas::measureBox(std::string_view text, const TextStyle& style, float maxWidth) const {
    const Face& face = faces_[static_cast<std::size_t>(style.font)];
    breakLines(face, text, style.size / face.lineHeight, maxWidth, style.wrap, scratchLines_);
    float w = 0.0f;
    for (const Line& l : scratchLines_) w = std::max(w, l.width);
    // Every line counts a full line height, empty ones too: three lines at size 20 are 60 high.
    return {w, static_cast<float>(scratchLines_.size()) * style.size};
}

float FontAtlas::fittedSize(std::string_view text, const TextStyle& style, glm::vec2 box) const {
    if (!loaded() || text.empty() || box.x <= 0.0f || box.y <= 0.0f) return style.size;
    TextStyle s = style;
    // A single line keeps to the box's width (its glyphs show whole even where the line is taller than
    // the box) and scales exactly; wrapped text keeps to the height too, and breaks differently at each
    // size, so it takes a few tries.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const glm::vec2 taken = measureBox(text, s, box.x);
        // The floor keeps text of zero width, such as a lone newline, from dividing by zero; k is
        // then huge and the width sets no limit.
        float k = box.x / std::max(taken.x, 1e-6f);
        if (s.wrap) k = std::min(k, box.y / std::max(taken.y, 1e-6f));
        if (k >= 1.0f) break;
        // Unwrapped width is proportional to size, so one step lands: 200 wide in a box of 100
        // takes size 20 to 10. Wrapped text may rebreak into fewer or more lines, so a step
        // shrinks it by at least 5% to make progress and by at most half to avoid overshooting.
        s.size *= s.wrap ? std::clamp(k, 0.5f, 0.95f) : k;
    }
    return s.size;
}

void FontAtlas::layout(std::string_view text, const TextStyle& requested, glm::vec4 box,
                       std::vector<GlyphQuad>& out) const {
    if (!loaded() || text.empty()) return;
    TextStyle style = requested;
    if (style.shrinkToFit) style.size = fittedSize(text, style, {box.z, box.w});
    const Face& face = faces_[static_cast<std::size_t>(style.font)];
    const float scale = style.size / face.lineHeight;
    // Has to come after fittedSize, which changes the size and refills the same scratch lines with
    // its own trials.
    breakLines(face, text, scale, box.z, style.wrap, scratchLines_);
    const float lineHeight = style.size;
    const float total = lineHeight * static_cast<float>(scratchLines_.size());
    float y = box.y;
    // The slack may be negative, and the text then overflows evenly: a total of 40 in a box of 30
    // at y 100 starts at 95. A zero-sized box centres on its point the same way.
    if (style.verticalAlign == VerticalAlign::Middle)
        y = box.y + (box.w - total) * 0.5f;
    else if (style.verticalAlign == VerticalAlign::Bottom)
        y = box.y + box.w - total;
    for (const Line& line : scratchLines_) {
        float x = box.x;
        if (style.align == TextAlign::Center)
            x = box.x + (box.z - line.width) * 0.5f;
        else if (style.align == TextAlign::Right)
            x = box.x + box.z - line.width;
        const float baseline = y + face.ascent * scale;
        std::uint32_t prev = 0;
        const std::string_view s = text.substr(line.begin, line.end - line.begin);
        for (std::size_t i = 0; i < s.size();) {
            const std::uint32_t cp = nextCodepoint(s, i);
            if (prev != 0) x += kerning(face, prev, cp) * scale;
            const Glyph& g = glyph(face, cp);
            if (g.size.x > 0.0f) {
                GlyphQuad q;
                // Glyph offsets are relative to the pen on the baseline with y down, so parts
                // above the baseline have a negative y. The quad also covers the padding baked
                // around the glyph, which leaves room for outlines.
                q.p0 = {x + g.offset.x * scale, baseline + g.offset.y * scale};
                q.p1 = q.p0 + g.size * scale;
                q.uv0 = g.uv0;
                q.uv1 = g.uv1;
                out.push_back(q);
            }
            x += g.advance * scale;
            prev = cp;
        }
        y += lineHeight;
    }
}

} // namespace bw::render
