// The UI renderer on a real GL context: a command's transform moves what is drawn, and a clip still cuts it.

#include "render/Image.h"
#include "render/Renderer.h"
#include "render/Window.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <memory>

using namespace bw::render;

namespace {

glm::mat3 scaleAbout(glm::vec2 pivot, float s) {
    glm::mat3 m(1.0f);
    m[0][0] = m[1][1] = s;
    m[2] = {pivot * (1.0f - s), 1.0f};
    return m;
}

// A 320x180 window and a renderer on its context, for each test.
class UiRendererOnWindow : public ::testing::Test {
protected:
    void SetUp() override {
        WindowOptions o;
        o.width = 320;
        o.height = 180;
        o.resizable = false;
        o.initAudio = false;
        o.targetFps = 0.0;
        std::string error;
        window = Window::open(o, error);
        if (!window) GTEST_SKIP() << "no display: " << error;
        renderer = Renderer::create(error);
        ASSERT_TRUE(renderer) << error;
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
};

} // namespace

TEST_F(UiRendererOnWindow, DrawsEachCommandThroughItsTransform) {

    RenderList list;
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    // A 100-pixel red square at the top-left, halved about its top-left corner: 0..50.
    list.ui.setTransform(scaleAbout({0.0f, 0.0f}, 0.5f));
    list.ui.rect({0.0f, 0.0f, 100.0f, 100.0f}, {1.0f, 0.0f, 0.0f, 1.0f});
    // A green 60-pixel square at x 200..260, y 30..90, doubled about its centre: x 170..290, y 0..120;
    // the clip keeps x 160..240 of it.
    list.ui.setTransform(glm::mat3(1.0f));
    list.ui.pushClip({160.0f, 0.0f, 80.0f, 180.0f});
    list.ui.setTransform(scaleAbout({230.0f, 60.0f}, 2.0f));
    list.ui.rect({200.0f, 30.0f, 60.0f, 60.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    list.ui.popClip();
    renderer->render(list, window->drawableWidth(), window->drawableHeight());
    const Image img = window->readPixels();

    struct Probe {
        const char* what;
        int x, y;
        glm::vec3 color;
    };
    const Probe probes[] = {
        {"inside the halved square", 25, 25, {1, 0, 0}},
        {"where the square was laid out, outside what is drawn", 75, 75, {0, 0, 0}},
        {"the doubled square beyond its laid-out edge", 180, 10, {0, 1, 0}},
        {"the doubled square past the clip", 260, 60, {0, 0, 0}},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const glm::vec3 got(img.meanColor(p.x - 3, p.y - 3, 6, 6));
        EXPECT_NEAR(glm::length(got - p.color), 0.0f, 0.1f) << got.r << ", " << got.g << ", " << got.b;
    }
}

// Each run of quads of one kind draws with that kind's own program; the runs keep the order of the list,
// so what is added later still covers what came before whatever its kind.
TEST_F(UiRendererOnWindow, KeepsListOrderAcrossKindsOfQuad) {

    RenderList list;
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    const ImageRef white = ImageRef::sprite(renderer->sprites().find("white"));
    list.ui.rect({0.0f, 0.0f, 200.0f, 180.0f}, {1.0f, 0.0f, 0.0f, 1.0f});  // red, solid
    list.ui.image({40.0f, 0.0f, 160.0f, 180.0f}, white, {0, 1, 0, 1});     // green, a sprite over it
    list.ui.rect({80.0f, 0.0f, 120.0f, 180.0f}, {0.0f, 0.0f, 1.0f, 1.0f}); // blue, solid again
    list.ui.image({120.0f, 0.0f, 80.0f, 180.0f}, white, {1, 1, 1, 1});     // white, a sprite again
    renderer->render(list, window->drawableWidth(), window->drawableHeight());
    const Image img = window->readPixels();
    EXPECT_EQ(renderer->stats().drawCalls, 4);
    // Depth writes are back on for the next frame's clear (with them off it keeps the depth and masks
    // every pixel's stencil apart from it, pixel by pixel under the software rasteriser).
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);

    const struct {
        int x;
        glm::vec3 color;
    } probes[] = {{20, {1, 0, 0}}, {60, {0, 1, 0}}, {100, {0, 0, 1}}, {160, {1, 1, 1}}, {260, {0, 0, 0}}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.x);
        const glm::vec3 got(img.meanColor(p.x - 3, 87, 6, 6));
        EXPECT_NEAR(glm::length(got - p.color), 0.0f, 0.1f) << got.r << ", " << got.g << ", " << got.b;
    }
}

// A square-cornered, borderless rectangle on whole pixels covers each of its pixels whole, corners too,
// at even and odd positions alike, and nothing beside it; one off the pixel lines keeps its partly
// covered edge.
TEST_F(UiRendererOnWindow, RectanglesOnWholePixelsCoverTheirPixelsWhole) {

    const struct {
        glm::vec4 rect;
    } whole[] = {{{10, 10, 40, 30}}, {{61, 11, 37, 29}}, {{121, 13, 1, 1}}, {{0, 150, 320, 30}}};
    RenderList list;
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& r : whole) list.ui.rect(r.rect, {1.0f, 0.5f, 0.0f, 0.6f});
    list.ui.rect({200.5f, 10.0f, 40.0f, 30.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    renderer->render(list, window->drawableWidth(), window->drawableHeight());
    const Image img = window->readPixels();

    const glm::u8vec4 inside = img.pixel(12, 12);
    EXPECT_NEAR(inside.r, 153, 1);
    EXPECT_NEAR(inside.g, 77, 1);
    EXPECT_EQ(inside.b, 0);
    for (const auto& r : whole) {
        SCOPED_TRACE(::testing::Message() << r.rect.x << ", " << r.rect.y);
        const int x0 = static_cast<int>(r.rect.x), y0 = static_cast<int>(r.rect.y);
        const int x1 = x0 + static_cast<int>(r.rect.z) - 1, y1 = y0 + static_cast<int>(r.rect.w) - 1;
        for (const glm::ivec2 p : {glm::ivec2(x0, y0), glm::ivec2(x1, y0), glm::ivec2(x0, y1), glm::ivec2(x1, y1),
                                   glm::ivec2((x0 + x1) / 2, (y0 + y1) / 2)})
            EXPECT_EQ(glm::ivec3(img.pixel(p.x, p.y)), glm::ivec3(inside)) << p.x << ", " << p.y;
        for (const glm::ivec2 p : {glm::ivec2(x0 - 1, y0), glm::ivec2(x1 + 1, y1), glm::ivec2(x0, y0 - 1)}) {
            if (p.x < 0 || p.y < 0 || p.x >= 320 || p.y >= 180) continue;
            EXPECT_EQ(glm::ivec3(img.pixel(p.x, p.y)), glm::ivec3(0)) << p.x << ", " << p.y;
        }
    }
    // Half of the first column is covered.
    EXPECT_NEAR(img.pixel(200, 20).r, 128, 3);
    EXPECT_EQ(img.pixel(220, 20).r, 255);
}

// A rounded, bordered, translucent box drawn upright draws its inside as fills and the frame around it
// with the distance maths: no seam between the pieces shows (nothing drawn twice, no gap), the border
// keeps its colour, and the rounded corner leaves the box's corner pixel empty.
TEST_F(UiRendererOnWindow, RoundedBoxesShowNoSeamsBetweenTheirPieces) {

    const struct {
        glm::vec4 rect;
        float radius, border;
    } boxes[] = {{{10.3f, 20.6f, 150.4f, 80.8f}, 14.0f, 3.5f},
                 {{180.0f, 30.0f, 120.0f, 60.0f}, 30.0f, 0.0f},
                 {{20.5f, 120.5f, 60.0f, 40.0f}, 0.0f, 0.0f}};
    RenderList list;
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const auto& b : boxes)
        list.ui.rect(b.rect, {0.2f, 0.4f, 0.8f, 0.6f}, b.radius, b.border, {1.0f, 1.0f, 1.0f, 1.0f});
    renderer->render(list, window->drawableWidth(), window->drawableHeight());
    const Image img = window->readPixels();

    const glm::ivec3 fill(img.pixel(85, 61));
    EXPECT_NEAR(fill.b, 122, 2);
    for (const auto& b : boxes) {
        SCOPED_TRACE(::testing::Message() << b.rect.x << ", " << b.rect.y);
        // Pixels whose centres lie more than the border and 0.6 of a pixel inside show the fill alone.
        const float margin = b.border + 0.6f;
        const int x0 = static_cast<int>(std::ceil(b.rect.x + margin - 0.5f));
        const int x1 = static_cast<int>(std::floor(b.rect.x + b.rect.z - margin - 0.5f)) + 1;
        const int y0 = static_cast<int>(std::ceil(b.rect.y + margin - 0.5f));
        const int y1 = static_cast<int>(std::floor(b.rect.y + b.rect.w - margin - 0.5f)) + 1;
        const int midX = static_cast<int>(b.rect.x + b.rect.z * 0.5f),
                  midY = static_cast<int>(b.rect.y + b.rect.w * 0.5f);
        for (int x = x0; x < x1; ++x) {
            ASSERT_EQ(glm::ivec3(img.pixel(x, midY)), fill) << x << ", " << midY;
        }
        for (int y = y0; y < y1; ++y) {
            ASSERT_EQ(glm::ivec3(img.pixel(midX, y)), fill) << midX << ", " << y;
        }
        if (b.radius > 2.0f) {
            EXPECT_EQ(glm::ivec3(img.pixel(static_cast<int>(b.rect.x) + 1, static_cast<int>(b.rect.y) + 1)),
                      glm::ivec3(0));
        }
    }
    // The first box's border, halfway down its left side.
    EXPECT_GT(img.pixel(12, 61).r, 240);
    EXPECT_GT(img.pixel(12, 61).b, 240);
}

// Quads and texts of no alpha leave no mark and are not drawn; one whose border or outline shows still is.
TEST_F(UiRendererOnWindow, SkipsWhatLeavesNoMark) {
    const ImageRef white = ImageRef::sprite(renderer->sprites().find("white"));
    const glm::vec4 none(1.0f, 1.0f, 1.0f, 0.0f);
    TextStyle outlined;
    outlined.size = 30.0f;
    outlined.color = none;
    outlined.outlineWidth = 0.12f;
    TextStyle unseenOutline = outlined;
    unseenOutline.outlineColor = glm::vec4(0.0f);

    const auto draw = [&](bool withUnseen) {
        RenderList list;
        list.clearColor = {0.1f, 0.2f, 0.3f, 1.0f};
        list.ui.rect({10.0f, 10.0f, 100.0f, 60.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 8.0f);
        if (withUnseen) {
            list.ui.rect({0.0f, 0.0f, 320.0f, 180.0f}, none);
            list.ui.rect({20.0f, 20.0f, 100.0f, 60.0f}, none, 8.0f, 3.0f, none);
            list.ui.image({0.0f, 0.0f, 320.0f, 180.0f}, white, none);
            list.ui.text({0.0f, 100.0f, 320.0f, 40.0f}, "unseen", unseenOutline);
        }
        list.ui.rect({150.0f, 20.0f, 100.0f, 60.0f}, none, 8.0f, 3.0f, {1.0f, 1.0f, 1.0f, 1.0f});
        list.ui.text({0.0f, 130.0f, 320.0f, 40.0f}, "outline", outlined);
        renderer->render(list, window->drawableWidth(), window->drawableHeight());
        return std::make_pair(window->readPixels(), renderer->stats().uiQuads);
    };
    const auto [plain, plainQuads] = draw(false);
    const auto [withUnseen, withUnseenQuads] = draw(true);
    EXPECT_EQ(withUnseenQuads, plainQuads);
    EXPECT_EQ(withUnseen.rgba, plain.rgba);
    // The seen border and outline are there.
    EXPECT_GT(plain.pixel(151, 50).r, 200);
    EXPECT_GT(plainQuads, 2 + 7);
}
