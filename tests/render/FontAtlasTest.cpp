#include "render/FontAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace bw::render;

namespace {

// Baking takes a moment; every test reads the same atlas.
const FontAtlas& atlas() {
    static const FontAtlas font = [] {
        FontAtlas f;
        std::string error;
        EXPECT_TRUE(f.load(error)) << error;
        return f;
    }();
    return font;
}

glm::vec4 boundsOf(const std::vector<FontAtlas::GlyphQuad>& quads) {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (const auto& q : quads) {
        lo = glm::min(lo, q.p0);
        hi = glm::max(hi, q.p1);
    }
    return {lo, hi};
}

} // namespace

TEST(FontAtlas, MissingFileNamesThePath) {
    FontAtlas f;
    std::string error;
    EXPECT_FALSE(f.load(error, "/nonexistent/Font.ttf"));
    EXPECT_NE(error.find("/nonexistent/Font.ttf"), std::string::npos) << error;
}

TEST(FontAtlas, MeasuresProportionallyAndPerFace) {
    const FontAtlas& f = atlas();
    ASSERT_TRUE(f.loaded());
    EXPECT_GT(f.measure("WWWW", 32.0f), f.measure("iiii", 32.0f) * 2.0f);
    EXPECT_NEAR(f.measure("1250", 64.0f), 2.0f * f.measure("1250", 32.0f), 0.01f);
    EXPECT_GT(f.measure("UPGRADE", 32.0f, FontStyle::Bold), f.measure("UPGRADE", 32.0f, FontStyle::Regular));
    EXPECT_FLOAT_EQ(f.measure("", 32.0f), 0.0f);
    // The widest line counts, not the sum.
    EXPECT_NEAR(f.measure("ab\nabcd", 32.0f), f.measure("abcd", 32.0f), 0.01f);
}

TEST(FontAtlas, LayoutAlignsInsideTheBox) {
    const FontAtlas& f = atlas();
    std::vector<FontAtlas::GlyphQuad> quads;
    TextStyle style;
    style.size = 40.0f;
    const glm::vec4 box(100.0f, 50.0f, 400.0f, 100.0f);
    struct Case {
        TextAlign align;
        float expectedCentreX;
    };
    const float w = f.measure("Money", 40.0f);
    const Case cases[] = {
        {TextAlign::Left, 100.0f + w * 0.5f}, {TextAlign::Center, 300.0f}, {TextAlign::Right, 500.0f - w * 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        quads.clear();
        style.align = c.align;
        f.layout("Money", style, box, quads);
        ASSERT_EQ(quads.size(), 5u);
        const glm::vec4 b = boundsOf(quads);
        // Glyph boxes include the distance-field margin; their centre still lands within a few pixels.
        EXPECT_NEAR((b.x + b.z) * 0.5f, c.expectedCentreX, 4.0f);
        EXPECT_NEAR((b.y + b.w) * 0.5f, 100.0f, 6.0f); // middle of the box vertically
    }
}

TEST(FontAtlas, WrapsAtSpacesToFitTheWidth) {
    const FontAtlas& f = atlas();
    TextStyle style;
    style.size = 20.0f;
    style.wrap = true;
    const std::string text = "Capacity fifty percent up for every helper";
    const float width = f.measure("Capacity fifty", 20.0f) + 2.0f;
    const glm::vec2 size = f.measureBox(text, style, width);
    EXPECT_LE(size.x, width);
    EXPECT_GE(size.y, 3.0f * 20.0f);
    // A single word longer than the box stays whole on its own line.
    EXPECT_FLOAT_EQ(f.measureBox("Supercalifragilistic", style, 10.0f).y, 20.0f);
    style.wrap = false;
    EXPECT_FLOAT_EQ(f.measureBox(text, style, width).y, 20.0f);
}

TEST(FontAtlas, DecodesUtf8AndFallsBackForUnknownCharacters) {
    const FontAtlas& f = atlas();
    // "é" is one glyph as wide as "e" (two mis-decoded bytes would be two '?'); "€" is baked; a CJK
    // character is not and draws as '?'.
    EXPECT_NEAR(f.measure("\xC3\xA9", 30.0f), f.measure("e", 30.0f), 0.01f);
    EXPECT_GT(f.measure("\xE2\x82\xAC", 30.0f), 5.0f);
    EXPECT_NEAR(f.measure("\xE4\xB8\xAD", 30.0f), f.measure("?", 30.0f), 0.01f);
    std::vector<FontAtlas::GlyphQuad> quads;
    f.layout("caf\xC3\xA9", TextStyle{}, glm::vec4(0.0f), quads);
    EXPECT_EQ(quads.size(), 4u);
}

TEST(FontAtlas, ShrinkToFitKeepsTextInsideItsBox) {
    struct Case {
        const char* name;
        const char* text;
        glm::vec4 box;
        bool wrap;
    };
    const Case cases[] = {
        {"a long amount in a narrow box", "1234567890", {10, 10, 120, 60}, false},
        {"a title wider than a phone", "REWARDED VIDEO", {0, 0, 300, 80}, false},
        {"wrapped text taller than its box", "a test ad of the simulated ad service", {0, 0, 160, 50}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextStyle style;
        style.size = 48.0f;
        style.wrap = c.wrap;
        std::vector<FontAtlas::GlyphQuad> plain, fitted;
        atlas().layout(c.text, style, c.box, plain);
        const glm::vec4 over = boundsOf(plain);
        ASSERT_TRUE(over.x < c.box.x || over.z > c.box.x + c.box.z || (c.wrap && over.w - over.y > c.box.w))
            << "the case must overflow without shrinking";
        style.shrinkToFit = true;
        atlas().layout(c.text, style, c.box, fitted);
        ASSERT_EQ(fitted.size(), plain.size());
        // Glyph quads carry the distance field's transparent spread around the ink.
        const float pad =
            FontAtlas::spreadPixels * atlas().fittedSize(c.text, style, {c.box.z, c.box.w}) / FontAtlas::bakeSize;
        const glm::vec4 b = boundsOf(fitted);
        EXPECT_GE(b.x, c.box.x - pad);
        EXPECT_LE(b.z, c.box.x + c.box.z + pad);
        if (c.wrap) {
            EXPECT_LE(b.w - b.y, c.box.w + 2.0f * pad);
        }
        // Shrunk only as far as needed: the text still spans most of the box's width (or height).
        EXPECT_GT(std::max((b.z - b.x) / c.box.z, c.wrap ? (b.w - b.y) / c.box.w : 0.0f), 0.6f);
    }
    // Text that fits keeps its size.
    TextStyle style;
    style.size = 20.0f;
    style.shrinkToFit = true;
    EXPECT_FLOAT_EQ(atlas().fittedSize("OK", style, {400, 100}), 20.0f);
}
