#pragma once

#include "render/TextStyle.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bw::render {

// Signed-distance-field glyphs of the regular and bold DejaVu Sans faces, baked once with stb_truetype
// into one single-channel atlas. A distance field scales to any size and gives outlines for free.
// Covers ASCII, Latin-1 and a few symbols; anything else is drawn as '?'. CPU only: the renderer
// uploads `pixels()`.
class FontAtlas final {
public:
    // One laid-out glyph: a rectangle relative to the layout origin (y down) and its atlas UVs.
    struct GlyphQuad {
        glm::vec2 p0{0.0f}, p1{0.0f};
        glm::vec2 uv0{0.0f}, uv1{0.0f};
    };

    static constexpr const char* regularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* boldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    /// Reads both font files and bakes the atlas; false with `error` naming the file on failure.
    bool load(std::string& error, const std::string& regular = regularPath, const std::string& bold = boldPath);

    /// Width of the widest line of `text` at `size` (line height), without wrapping.
    float measure(std::string_view text, float size, FontStyle font = FontStyle::Bold) const;
    /// Width and height `text` takes in a box `maxWidth` wide (wrapping when the style asks).
    glm::vec2 measureBox(std::string_view text, const TextStyle& style, float maxWidth) const;
    /// The size at which `text` fits `box` (width, height): the style's own when it fits, smaller when it
    /// would overflow (wrapped text lines up again at each size tried).
    float fittedSize(std::string_view text, const TextStyle& style, glm::vec2 box) const;
    /// Lays out `text` inside `box` (x, y, width, height) by the style's size, alignment and wrapping,
    /// appending one quad per visible glyph. A zero-sized box aligns around its corner point. With
    /// `shrinkToFit` the size is `fittedSize`.
    void layout(std::string_view text, const TextStyle& style, glm::vec4 box, std::vector<GlyphQuad>& out) const;

    int width() const { return atlasWidth_; }
    int height() const { return atlasHeight_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    /// Distance-field units: the field value 0.5 is the glyph edge and `spreadPixels` baked pixels span
    /// 0.5 of value either side. Exposed so shaders and outlines can convert widths.
    static constexpr float spreadPixels = 6.0f;
    static constexpr float bakeSize = 40.0f;
    bool loaded() const { return !pixels_.empty(); }

private:
    struct Glyph {
        glm::vec2 offset{0.0f}; // top-left of the bitmap relative to the pen on the baseline, baked px, y down
        glm::vec2 size{0.0f};   // baked px
        glm::vec2 uv0{0.0f}, uv1{0.0f};
        float advance = 0.0f; // baked px
    };
    struct Face {
        std::vector<unsigned char> file;
        std::unordered_map<std::uint32_t, Glyph> glyphs;
        std::array<float, 95 * 95> asciiKerning{}; // baked px, [left - 32][right - 32]
        float ascent = 0.0f;                       // baked px above the baseline
        float lineHeight = 0.0f;                   // baked px
    };
    struct Line {
        std::size_t begin = 0, end = 0;
        float width = 0.0f;
    };

    bool bakeFace(Face& face, const std::string& path, std::string& error, int& penX, int& penY, int& rowHeight);
    const Glyph& glyph(const Face& face, std::uint32_t codepoint) const;
    float kerning(const Face& face, std::uint32_t left, std::uint32_t right) const;
    float lineWidth(const Face& face, std::string_view text, float scale) const;
    void breakLines(const Face& face, std::string_view text, float scale, float maxWidth, bool wrap,
                    std::vector<Line>& lines) const;

    std::array<Face, 2> faces_;
    int atlasWidth_ = 1024;
    int atlasHeight_ = 1024;
    std::vector<std::uint8_t> pixels_;
    mutable std::vector<Line> scratchLines_;
};

} // namespace bw::render
