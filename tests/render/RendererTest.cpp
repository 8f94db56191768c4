#include "render/Renderer.h"
#include "platform/AdService.h"
#include "render/AdOverlay.h"
#include "render/Model.h"
#include "render/Window.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace bw::render;

namespace {

constexpr int viewWidth = 320;
constexpr int viewHeight = 240;

// One window and renderer for the suite. Tests need an X server (tools/test runs them under Xvfb) or
// SDL's offscreen driver; without either they skip.
class RendererTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        WindowOptions o;
        o.width = viewWidth;
        o.height = viewHeight;
        o.resizable = false;
        o.initAudio = false;
        o.targetFps = 0.0;
        window_ = Window::open(o, skipReason_).release();
        if (window_ != nullptr) {
            renderer_ = Renderer::create(skipReason_).release();
            if (renderer_ == nullptr) ADD_FAILURE() << skipReason_;
        }
    }
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        if (window_ == nullptr) GTEST_SKIP() << "no display: " << skipReason_;
        if (renderer_ == nullptr) GTEST_SKIP() << "renderer failed";
    }

    // Looks straight down at the origin: screen right is +x, screen up is +z, 10 units across.
    static RenderList topDown() {
        RenderList list;
        list.camera.position = {0.0f, 20.0f, 0.0f};
        list.camera.rotation = glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
        list.camera.orthographicSize = 5.0f;
        list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
        list.light.shadows = false;
        return list;
    }
    static MeshInstance box(glm::vec3 pos, glm::vec3 size, glm::vec4 color) {
        MeshInstance m;
        m.mesh = meshId(PrimitiveMesh::Box);
        m.world = glm::scale(glm::translate(glm::mat4(1.0f), pos), size);
        m.material.color = color;
        return m;
    }
    static MeshInstance floor(glm::vec4 color) {
        MeshInstance m = box({0.0f, -0.05f, 0.0f}, {40.0f, 0.1f, 40.0f}, color);
        m.mesh = meshId(PrimitiveMesh::Plane);
        m.world = glm::scale(glm::mat4(1.0f), glm::vec3(40.0f, 1.0f, 40.0f));
        m.castsShadow = false;
        return m;
    }
    static Image draw(const RenderList& list, Renderer& renderer = *renderer_) {
        renderer.render(list, window_->drawableWidth(), window_->drawableHeight());
        Image img = window_->readPixels();
        window_->swap();
        return img;
    }
    static glm::vec3 mean(const Image& img, int cx, int cy, int half = 4) {
        return glm::vec3(img.meanColor(cx - half, cy - half, 2 * half, 2 * half));
    }
    static glm::ivec2 screenOf(const RenderList& list, glm::vec3 world) {
        const ViewProjection vp =
            ViewProjection::fromCamera(list.camera, window_->drawableWidth(), window_->drawableHeight());
        return glm::ivec2(glm::vec2(vp.worldToScreen(world)));
    }

    static Window* window_;
    static Renderer* renderer_;
    static std::string skipReason_;
};

Window* RendererTest::window_ = nullptr;
Renderer* RendererTest::renderer_ = nullptr;
std::string RendererTest::skipReason_;

std::string str(glm::vec3 c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", c.r, c.g, c.b);
    return buf;
}

bool isReddish(glm::vec3 c) {
    return c.r > 0.4f && c.r > 2.0f * c.g && c.r > 2.0f * c.b;
}
bool isBluish(glm::vec3 c) {
    return c.b > 0.4f && c.b > 1.5f * c.r && c.b > 1.2f * c.g;
}

} // namespace

// Left stays left: a mirrored view (the left-handed world drawn as right-handed) swaps the boxes.
TEST_F(RendererTest, DrawsMeshesWhereTheCameraLooks) {
    RenderList list = topDown();
    list.meshes.push_back(floor({0.3f, 0.8f, 0.3f, 1.0f}));
    list.meshes.push_back(box({-2.5f, 0.5f, 0.0f}, glm::vec3(1.5f), {0.9f, 0.15f, 0.1f, 1.0f}));
    list.meshes.push_back(box({2.5f, 0.5f, 0.0f}, glm::vec3(1.5f), {0.1f, 0.2f, 0.9f, 1.0f}));
    list.meshes.push_back(box({0.0f, 0.5f, 3.0f}, glm::vec3(1.0f), {0.9f, 0.15f, 0.1f, 1.0f}));
    const Image img = draw(list);
    const glm::ivec2 left = screenOf(list, {-2.5f, 1.0f, 0.0f}), right = screenOf(list, {2.5f, 1.0f, 0.0f});
    const glm::ivec2 far = screenOf(list, {0.0f, 1.0f, 3.0f});
    EXPECT_LT(left.x, right.x);
    EXPECT_TRUE(isReddish(mean(img, left.x, left.y))) << str(mean(img, left.x, left.y));
    EXPECT_TRUE(isBluish(mean(img, right.x, right.y))) << str(mean(img, right.x, right.y));
    // +z is up the screen.
    EXPECT_LT(far.y, viewHeight / 2);
    EXPECT_TRUE(isReddish(mean(img, far.x, far.y)));
    const glm::vec3 ground = mean(img, viewWidth / 2, viewHeight - 20);
    EXPECT_GT(ground.g, ground.r + 0.2f);
}

// The hull's back faces make a rim; with the winding wrong the hull's front faces would cover the model.
TEST_F(RendererTest, OutlineRimsTheModelWithoutCoveringIt) {
    RenderList list = topDown();
    MeshInstance b = box({0.0f, 0.5f, 0.0f}, glm::vec3(2.0f), {0.1f, 0.2f, 0.9f, 1.0f});
    b.outline = true;
    b.outlineColor = {1.0f, 1.0f, 0.0f, 1.0f};
    b.outlineWidth = 6.0f;
    list.meshes.push_back(b);
    const Image img = draw(list);
    const glm::ivec2 centre = screenOf(list, {0.0f, 1.5f, 0.0f});
    const glm::ivec2 edge = screenOf(list, {1.0f, 1.5f, 0.0f});
    EXPECT_TRUE(isBluish(mean(img, centre.x, centre.y))) << str(mean(img, centre.x, centre.y));
    const glm::vec3 rim = mean(img, edge.x + 2, edge.y, 1);
    EXPECT_GT(rim.r, 0.8f);
    EXPECT_GT(rim.g, 0.8f);
    EXPECT_LT(rim.b, 0.3f);
    EXPECT_LT(glm::length(mean(img, edge.x + 20, edge.y, 2)), 0.05f); // beyond the rim: background
}

// Both shadow methods: flattened casters (the default) and the shadow map.
TEST_F(RendererTest, ShadowDarkensTheFloorBehindACaster) {
    RendererOptions mapOptions;
    mapOptions.planarShadows = false;
    std::string error;
    const std::unique_ptr<Renderer> withMap = Renderer::create(error, mapOptions);
    ASSERT_TRUE(withMap) << error;
    for (Renderer* r : {renderer_, withMap.get()}) {
        SCOPED_TRACE(r == renderer_ ? "planar" : "shadow map");
        RenderList list = topDown();
        list.light.shadows = true;
        list.light.shadowStrength = 1.0f;
        list.light.direction = {1.0f, -1.0f, 0.0f}; // shadows fall towards +x
        list.meshes.push_back(floor({0.9f, 0.9f, 0.9f, 1.0f}));
        list.meshes.push_back(box({0.0f, 1.5f, 0.0f}, {1.0f, 3.0f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}));
        const Image img = draw(list, *r);
        const glm::ivec2 shadowSide = screenOf(list, {2.0f, 0.0f, 0.0f}), litSide = screenOf(list, {-2.0f, 0.0f, 0.0f});
        const float dark = glm::length(mean(img, shadowSide.x, shadowSide.y)),
                    lit = glm::length(mean(img, litSide.x, litSide.y));
        EXPECT_LT(dark, lit * 0.85f) << "shadow " << dark << " lit " << lit;
        list.light.shadows = false;
        const Image flat = draw(list, *r);
        EXPECT_NEAR(glm::length(mean(flat, shadowSide.x, shadowSide.y)), glm::length(mean(flat, litSide.x, litSide.y)),
                    0.02f);
    }
}

// Flattened casters darken the ground once however many of them (or of their faces) overlap there.
TEST_F(RendererTest, OverlappingPlanarShadowsDarkenOnce) {
    RenderList list = topDown();
    list.light.shadows = true;
    list.light.shadowStrength = 0.8f;
    list.light.direction = {1.0f, -1.0f, 0.0f};
    list.meshes.push_back(floor({0.9f, 0.9f, 0.9f, 1.0f}));
    // Two pillars one behind the other along the light: their shadows overlap from x = 1.5 on.
    list.meshes.push_back(box({-3.0f, 2.0f, 0.0f}, {1.0f, 4.0f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}));
    list.meshes.push_back(box({0.0f, 0.75f, 0.0f}, {1.0f, 1.5f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}));
    const Image img = draw(list);
    const glm::ivec2 one = screenOf(list, {-1.5f, 0.0f, 0.0f}), both = screenOf(list, {1.0f, 0.0f, 0.0f}),
                     open = screenOf(list, {-5.0f, 0.0f, 0.0f});
    const glm::vec3 single = mean(img, one.x, one.y, 2), overlap = mean(img, both.x, both.y, 2);
    EXPECT_LT(glm::length(single), glm::length(mean(img, open.x, open.y)) * 0.9f);
    EXPECT_NEAR(glm::length(overlap), glm::length(single), 0.02f) << str(overlap) << " vs " << str(single);
}

// Hundreds of items of one kind cost the same draw calls as ten: they are instanced.
TEST_F(RendererTest, InstancingKeepsDrawCallsIndependentOfItemCount) {
    auto callsFor = [](int items) {
        RenderList list = topDown();
        list.light.shadows = true;
        list.meshes.push_back(floor({0.5f, 0.5f, 0.5f, 1.0f}));
        for (int i = 0; i < items; ++i) {
            MeshInstance m =
                box({static_cast<float>(i % 20) * 0.4f - 4.0f, 0.2f, static_cast<float>(i / 20) * 0.3f - 3.0f},
                    glm::vec3(0.2f), {static_cast<float>(i % 7) / 7.0f, 0.5f, 0.5f, 1.0f});
            m.mesh = meshId(i % 2 ? PrimitiveMesh::Cylinder : PrimitiveMesh::Box);
            list.meshes.push_back(m);
        }
        draw(list);
        return renderer_->stats().drawCalls;
    };
    const int few = callsFor(10), many = callsFor(500);
    EXPECT_EQ(few, many);
    EXPECT_LE(many, 8); // floor, two item meshes, each in the shadow and main passes
}

TEST_F(RendererTest, TransparentMeshBlendsWithWhatIsBehind) {
    RenderList list = topDown();
    list.meshes.push_back(floor({0.1f, 0.1f, 0.9f, 1.0f}));
    MeshInstance glass = box({0.0f, 1.0f, 0.0f}, glm::vec3(3.0f, 0.2f, 3.0f), {1.0f, 0.1f, 0.1f, 0.5f});
    glass.material.lit = false;
    list.meshes.push_back(glass);
    const Image img = draw(list);
    const glm::vec3 c = mean(img, viewWidth / 2, viewHeight / 2);
    EXPECT_GT(c.r, 0.3f);
    EXPECT_GT(c.b, 0.3f);
}

TEST_F(RendererTest, UiTextRectsAndClipping) {
    RenderList list = topDown();
    TextStyle style;
    style.size = 48.0f;
    style.color = {1.0f, 1.0f, 1.0f, 1.0f};
    list.ui.text({0.0f, 0.0f, 160.0f, 80.0f}, "8888", style);
    list.ui.text({0.0f, 100.0f, 160.0f, 80.0f}, "", style);
    list.ui.pushClip({200.0f, 20.0f, 40.0f, 40.0f});
    list.ui.rect({180.0f, 0.0f, 120.0f, 120.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, 10.0f);
    list.ui.popClip();
    list.ui.rect({260.0f, 160.0f, 50.0f, 50.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    const Image img = draw(list);
    int lit = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 160; ++x) lit += img.pixel(x, y).r > 200 ? 1 : 0;
    }
    EXPECT_GT(lit, 400) << "the digits should cover part of their box";
    EXPECT_LT(lit, 160 * 80 / 2);
    EXPECT_LT(glm::length(mean(img, 80, 140, 10)), 0.02f); // empty text draws nothing
    EXPECT_TRUE(isReddish(mean(img, 220, 40)));            // inside the clip
    EXPECT_LT(glm::length(mean(img, 280, 100)), 0.02f);    // the rest of the rect is clipped away
    EXPECT_GT(mean(img, 285, 185).g, 0.9f);                // drawing goes on unclipped after popClip
}

TEST_F(RendererTest, BakedIconShowsInBillboardsAndUi) {
    Model ball;
    Material red;
    red.color = {0.95f, 0.1f, 0.1f, 1.0f};
    ball.add(meshId(PrimitiveMesh::Sphere), glm::vec3(0.0f), glm::vec3(1.0f), red);
    renderer_->icons().setIcon(7, ball);
    renderer_->bakeIcons();
    ASSERT_TRUE(renderer_->icons().isBaked());

    RenderList list = topDown();
    list.ui.image({20.0f, 20.0f, 100.0f, 100.0f}, ImageRef::icon(7));
    Billboard b;
    b.position = {2.5f, 1.0f, 0.0f};
    b.size = {2.0f, 2.0f};
    b.image = ImageRef::icon(7);
    list.billboards.push_back(b);
    WorldText t;
    t.position = {-2.5f, 1.0f, -2.5f};
    t.text = "42";
    t.style.size = 1.5f;
    list.texts.push_back(t);
    const Image img = draw(list);
    EXPECT_TRUE(isReddish(mean(img, 70, 70))) << str(mean(img, 70, 70));
    EXPECT_LT(glm::length(mean(img, 23, 23, 2)), 0.05f); // the cell's corner is transparent
    const glm::ivec2 bb = screenOf(list, b.position);
    EXPECT_TRUE(isReddish(mean(img, bb.x, bb.y)));
    const glm::ivec2 tp = screenOf(list, t.position);
    EXPECT_GT(img.meanColor(tp.x - 20, tp.y - 15, 40, 30).r, 0.15f) << "world text should show";
}

// Under the game's tilted camera a label just in front of a wall, or a bubble over a head that stands
// against one, shows whole: camera-facing quads lean back into the wall from their anchor up, and
// used to lose their upper half to it. Below the anchor they still clear the floor they float over.
TEST_F(RendererTest, LabelsInFrontOfAWallShowWholeUnderATiltedCamera) {
    RenderList list;
    list.camera.rotation = glm::angleAxis(glm::radians(50.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    list.camera.position = glm::vec3(0.0f, 1.5f, 0.0f) - list.camera.rotation * glm::vec3(0.0f, 0.0f, 30.0f);
    list.camera.orthographicSize = 3.0f;
    list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
    list.light.shadows = false;
    list.meshes.push_back(floor({0.2f, 0.2f, 0.25f, 1.0f}));
    // A dark wall facing the camera; its face is at z = 1.
    list.meshes.push_back(box({0.0f, 1.5f, 1.5f}, {8.0f, 3.0f, 1.0f}, {0.05f, 0.05f, 0.1f, 1.0f}));
    WorldText sign;
    sign.position = {-1.2f, 1.5f, 0.95f};
    sign.text = "HH";
    sign.style.size = 0.8f;
    sign.style.color = {1.0f, 1.0f, 1.0f, 1.0f};
    list.texts.push_back(sign);
    Billboard bubble;
    bubble.position = {1.2f, 1.2f, 0.9f};
    bubble.pivot = {0.5f, 0.0f}; // standing on its anchor, all of it above
    bubble.size = {1.0f, 1.0f};
    bubble.color = {1.0f, 1.0f, 1.0f, 1.0f};
    list.billboards.push_back(bubble);
    // A price floating just over the floor, in front of the wall.
    WorldText price;
    price.position = {0.0f, 0.2f, -1.0f};
    price.text = "HH";
    price.style.size = 0.8f;
    list.texts.push_back(price);
    const Image img = draw(list);
    // The brightest pixel of a row across a text: an H has ink in every row of its height.
    auto brightestInRow = [&](glm::ivec2 centre, int dy, int halfWidth) {
        int best = 0;
        for (int x = centre.x - halfWidth; x <= centre.x + halfWidth; ++x)
            best = std::max(best, static_cast<int>(img.pixel(x, centre.y + dy).r));
        return best;
    };
    const float line = 0.8f / (2.0f * 3.0f) * static_cast<float>(window_->drawableHeight()); // pixels
    const int quarter = static_cast<int>(line * 0.2f), halfWidth = static_cast<int>(line * 0.6f);
    const glm::ivec2 s = screenOf(list, sign.position);
    EXPECT_GT(brightestInRow(s, -quarter, halfWidth), 200) << "the label's upper half is hidden by the wall";
    EXPECT_GT(brightestInRow(s, quarter, halfWidth), 200) << "the label's lower half is hidden";
    const glm::ivec2 b = screenOf(list, bubble.position);
    const int bubblePixels = static_cast<int>(line * 1.25f);
    EXPECT_GT(mean(img, b.x, b.y - bubblePixels * 3 / 4, 3).r, 0.8f) << "the bubble's top is hidden by the wall";
    EXPECT_GT(mean(img, b.x, b.y - bubblePixels / 4, 3).r, 0.8f);
    const glm::ivec2 p = screenOf(list, price.position);
    EXPECT_GT(brightestInRow(p, quarter, halfWidth), 200) << "the price's lower half sank into the floor";
}

TEST_F(RendererTest, ScreenshotWritesAPng) {
    RenderList list = topDown();
    list.clearColor = {0.2f, 0.4f, 0.6f, 1.0f};
    renderer_->render(list, window_->drawableWidth(), window_->drawableHeight());
    const std::string path = (std::filesystem::temp_directory_path() / "bw_render_test_shot.png").string();
    std::string error;
    ASSERT_TRUE(window_->saveScreenshot(path, &error)) << error;
    window_->swap();
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::filesystem::remove(path);
    EXPECT_FALSE(window_->saveScreenshot("/nonexistent-dir/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

// A reduced internal resolution stretches the world back over the whole window; the UI stays on top.
TEST_F(RendererTest, ReducedRenderScaleKeepsThePictureInPlace) {
    RenderList list = topDown();
    list.meshes.push_back(floor({0.3f, 0.8f, 0.3f, 1.0f}));
    list.meshes.push_back(box({-2.5f, 0.5f, 0.0f}, glm::vec3(1.5f), {0.9f, 0.15f, 0.1f, 1.0f}));
    list.ui.rect({0.0f, 0.0f, 40.0f, 40.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    renderer_->setRenderScale(0.5f);
    const Image img = draw(list);
    renderer_->setRenderScale(1.0f);
    const glm::ivec2 left = screenOf(list, {-2.5f, 1.0f, 0.0f});
    EXPECT_TRUE(isReddish(mean(img, left.x, left.y))) << str(mean(img, left.x, left.y));
    EXPECT_GT(mean(img, viewWidth - 20, viewHeight - 20).g, 0.4f);
    EXPECT_TRUE(isBluish(mean(img, 20, 20)));
}

// Off-screen instances are not drawn, yet a caster just outside the view still shadows the visible floor.
TEST_F(RendererTest, CullsWhatTheCameraCannotSeeButKeepsItsShadow) {
    RenderList list = topDown();
    list.light.shadows = true;
    list.light.shadowStrength = 1.0f;
    list.light.direction = {-1.0f, -1.0f, 0.0f}; // shadows fall towards -x
    list.meshes.push_back(floor({0.9f, 0.9f, 0.9f, 1.0f}));
    // The view spans x in [-6.7, 6.7]; this pillar (bounding sphere down to x = 7.4) stands beyond the right edge.
    list.meshes.push_back(box({9.5f, 2.0f, 0.0f}, {1.0f, 4.0f, 1.0f}, {0.9f, 0.9f, 0.9f, 1.0f}));
    list.meshes.push_back(box({60.0f, 0.5f, 60.0f}, glm::vec3(1.0f), {1.0f, 0.0f, 0.0f, 1.0f}));
    const Image img = draw(list);
    EXPECT_EQ(renderer_->stats().culledInstances, 2);
    EXPECT_EQ(renderer_->stats().meshInstances, 1);
    const glm::ivec2 shaded = screenOf(list, {6.0f, 0.0f, 0.0f}), open = screenOf(list, {0.0f, 0.0f, 3.0f});
    EXPECT_LT(glm::length(mean(img, shaded.x, shaded.y)), glm::length(mean(img, open.x, open.y)) * 0.85f);
}

// A part small on screen draws with a coarser mesh of the same shape (fewer triangles), and still shows.
TEST_F(RendererTest, SmallOnScreenPartsDrawCoarserMeshes) {
    struct Case {
        PrimitiveMesh mesh;
        float size; // world units; the view has 24 pixels a unit
        bool coarse;
    };
    const Case cases[] = {{PrimitiveMesh::Sphere, 2.0f, false},    {PrimitiveMesh::Sphere, 0.4f, true},
                          {PrimitiveMesh::Sphere, 0.12f, true},    {PrimitiveMesh::RoundedBox, 2.0f, false},
                          {PrimitiveMesh::RoundedBox, 0.4f, true}, {PrimitiveMesh::Torus, 0.5f, true},
                          {PrimitiveMesh::Box, 0.2f, false}};
    int fullTriangles[static_cast<int>(PrimitiveMesh::Count)] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << primitiveName(c.mesh) << " of " << c.size);
        RenderList list = topDown();
        MeshInstance m = box({0.0f, 0.5f, 0.0f}, glm::vec3(c.size), {0.9f, 0.15f, 0.1f, 1.0f});
        m.mesh = meshId(c.mesh);
        list.meshes.push_back(m);
        const Image img = draw(list);
        const RenderStats& stats = renderer_->stats();
        EXPECT_EQ(stats.coarseInstances, c.coarse ? 1 : 0);
        int& full = fullTriangles[static_cast<int>(c.mesh)];
        if (!c.coarse) full = stats.triangles;
        if (c.coarse && full > 0) {
            EXPECT_LT(stats.triangles, full);
        }
        // Still there, in its colour, at any size: red pixels within its square on screen.
        const glm::ivec2 at = screenOf(list, {0.0f, 0.5f, 0.0f});
        const int reach = std::max(2, static_cast<int>(c.size * 12.0f));
        int red = 0;
        for (int y = at.y - reach; y <= at.y + reach; ++y) {
            for (int x = at.x - reach; x <= at.x + reach; ++x) {
                const std::uint8_t* p = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
                if (p[0] > 100 && p[1] < 80) ++red;
            }
        }
        EXPECT_GE(red, 4);
    }
}

TEST(RenderScaleOption, ReadsANumberFromAQuarterToOneAndSaysWhatItDidWithAnythingElse) {
    struct Case {
        const char* text;
        float used;
        bool problem;
    };
    const Case cases[] = {
        {nullptr, 1.0f, false}, {"", 1.0f, false},   {"0.5", 0.5f, false}, {"1", 1.0f, false},   {"0.1", 0.25f, true},
        {"3", 1.0f, true},      {"-1", 0.25f, true}, {"half", 1.0f, true}, {"0.5x", 1.0f, true}, {"nan", 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(unset)");
        std::string problem;
        EXPECT_FLOAT_EQ(RendererOptions::renderScaleFrom(c.text, problem), c.used);
        EXPECT_EQ(!problem.empty(), c.problem) << problem;
        if (c.problem) {
            EXPECT_NE(problem.find("BW_RENDER_SCALE"), std::string::npos);
        }
    }
}

// Over the triangle budget, parts draw coarser meshes until the frame fits; none is dropped, and a budget
// no mesh can meet ends at the coarsest meshes.
TEST_F(RendererTest, TriangleBudgetSwitchesPartsToCoarserMeshes) {
    RenderList list = topDown();
    for (int x = 0; x < 10; ++x) {
        for (int z = 0; z < 6; ++z) {
            MeshInstance m = box({-4.5f + x, 0.5f, -2.5f + z}, glm::vec3(0.9f), {0.9f, 0.15f, 0.1f, 1.0f});
            m.mesh = meshId(PrimitiveMesh::Sphere); // 0.9 units: about 37 pixels across, drawn in full
            list.meshes.push_back(m);
        }
    }
    renderer_->setTriangleBudget(0);
    draw(list);
    const int full = renderer_->stats().triangles;
    EXPECT_EQ(renderer_->stats().coarseInstances, 0);
    struct Case {
        int budget;
        bool met;
    };
    for (const Case c : {Case{full / 2, true}, Case{1, false}}) {
        SCOPED_TRACE(testing::Message() << "budget " << c.budget);
        renderer_->setTriangleBudget(c.budget);
        const Image img = draw(list);
        const RenderStats& stats = renderer_->stats();
        EXPECT_EQ(stats.meshInstances, 60);
        EXPECT_EQ(stats.coarseInstances, 60);
        EXPECT_GT(stats.detailScale, 1.0f);
        EXPECT_LT(stats.triangles, full);
        if (c.met) {
            EXPECT_LE(stats.triangles, c.budget);
        }
        const glm::ivec2 at = screenOf(list, {-4.5f, 0.5f, -2.5f});
        EXPECT_TRUE(isReddish(mean(img, at.x, at.y, 2))) << str(mean(img, at.x, at.y, 2));
    }
    renderer_->setTriangleBudget(RendererOptions{}.triangleBudget);
}

// The shadows of what stands still come from the cached layer once it has settled, and look as the
// flattened ones do: where a walker's shadow crosses a pillar's the ground darkens once, and after the
// pillar moves its shadow moves with it.
TEST_F(RendererTest, StillShadowsFromTheLayerLookAsFlattenedOnes) {
    RendererOptions flatOptions;
    flatOptions.shadowLayer = false;
    std::string error;
    const std::unique_ptr<Renderer> layered = Renderer::create(error), flat = Renderer::create(error, flatOptions);
    ASSERT_TRUE(layered && flat) << error;
    RenderList list = topDown();
    list.light.shadows = true;
    list.light.shadowStrength = 0.8f;
    list.light.direction = {1.0f, -1.0f, 0.0f};
    list.meshes.push_back(floor({0.9f, 0.9f, 0.9f, 1.0f}));
    list.meshes.push_back(box({-2.0f, 1.5f, 0.0f}, {1.0f, 3.0f, 1.0f}, {0.8f, 0.3f, 0.3f, 1.0f}));
    list.meshes.push_back(box({0.0f, 1.0f, 2.0f}, {0.6f, 2.0f, 0.6f}, {0.3f, 0.3f, 0.8f, 1.0f}));
    list.meshes[0].key = 1;
    list.meshes[1].key = 2;
    list.meshes[2].key = 3;
    const auto differing = [](const Image& a, const Image& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.rgba.size(); ++i)
            if (std::abs(int(a.rgba[i]) - int(b.rgba[i])) > 24) ++n;
        return static_cast<double>(n) / static_cast<double>(a.rgba.size());
    };
    Image withLayer, without;
    const int frames = static_cast<int>(StillnessTracker::settleFrames) + 3;
    for (int f = 0; f < frames; ++f) {
        // The walker comes down across the pillar's shadow.
        list.meshes[2].world = glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, 1.0f, 1.5f - 0.05f * float(f)}),
                                          glm::vec3(0.6f, 2.0f, 0.6f));
        withLayer = draw(list, *layered);
        without = draw(list, *flat);
    }
    EXPECT_EQ(layered->stats().stillCasters, 1) << "the pillar, not the walker";
    EXPECT_EQ(flat->stats().stillCasters, 0);
    EXPECT_LT(differing(withLayer, without), 0.01);
    const glm::ivec2 crossing = screenOf(list, {0.6f, 0.0f, 1.5f - 0.05f * float(frames - 1)});
    EXPECT_NEAR(glm::length(mean(withLayer, crossing.x, crossing.y, 2)),
                glm::length(mean(without, crossing.x, crossing.y, 2)), 0.03f);

    // The pillar moves: its shadow is drawn where it stands now, as without the layer.
    list.meshes[1].world =
        glm::scale(glm::translate(glm::mat4(1.0f), {-3.5f, 1.5f, -2.0f}), glm::vec3(1.0f, 3.0f, 1.0f));
    withLayer = draw(list, *layered);
    without = draw(list, *flat);
    EXPECT_LT(differing(withLayer, without), 0.01);
}

// The ground's parts of flat faces take their pattern's filter width from the vertex shader; it must be
// the width fwidth() measures per pixel, whatever the mesh, its turn and scale, the camera's tilt, the
// pattern, and on the faces seen from the side. Drawn with the layer (the ground's variants) and without
// (the plain one), the pictures agree.
TEST_F(RendererTest, GroundPatternsOnFlatFacesFilterAsPerPixel) {
    RendererOptions flatOptions;
    flatOptions.shadowLayer = false;
    std::string error;
    const std::unique_ptr<Renderer> layered = Renderer::create(error), flat = Renderer::create(error, flatOptions);
    ASSERT_TRUE(layered && flat) << error;
    struct Case {
        const char* what;
        PrimitiveMesh mesh;
        TextureKind pattern;
        float pitch, yaw; // the camera's, degrees
        glm::mat4 world;
    };
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(33.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    const Case cases[] = {
        {"a slab of tiles under the game's tilt, its front face showing", PrimitiveMesh::Box, TextureKind::Tiles, 50.0f,
         0.0f, glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, -0.5f, 0.0f}), {6.0f, 1.0f, 4.0f})},
        {"a turned, stretched mat of stripes", PrimitiveMesh::Box, TextureKind::Stripes, 60.0f, 20.0f,
         glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, 0.005f, 0.0f}) * turned, {5.0f, 0.01f, 2.0f})},
        {"a plane of checkers seen steeply", PrimitiveMesh::Plane, TextureKind::Checker, 80.0f, -40.0f,
         glm::scale(turned, {6.0f, 1.0f, 3.0f})},
        {"a quad laid flat, dotted", PrimitiveMesh::Quad, TextureKind::Dots, 45.0f, 10.0f,
         glm::scale(glm::rotate(turned, glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)), {4.0f, 5.0f, 1.0f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderList list;
        list.camera.rotation = glm::angleAxis(glm::radians(c.yaw), glm::vec3(0.0f, 1.0f, 0.0f)) *
                               glm::angleAxis(glm::radians(c.pitch), glm::vec3(1.0f, 0.0f, 0.0f));
        list.camera.position = list.camera.rotation * glm::vec3(0.0f, 0.0f, -30.0f);
        list.camera.orthographicSize = 2.5f;
        list.clearColor = {0.0f, 0.0f, 0.0f, 1.0f};
        list.light.shadows = true;
        MeshInstance ground;
        ground.mesh = meshId(c.mesh);
        ground.world = c.world;
        ground.castsShadow = false;
        ground.key = 1;
        ground.material.color = {0.85f, 0.8f, 0.7f, 1.0f};
        ground.material.texture = c.pattern;
        ground.material.uvScale = {7.0f, 5.0f};
        ground.material.patternStrength = 0.6f;
        list.meshes.push_back(ground);
        const Image withLayer = draw(list, *layered), plain = draw(list, *flat);
        EXPECT_GT(layered->stats().drawCalls, 0);
        int differing = 0, patterned = 0;
        for (std::size_t i = 0; i < plain.rgba.size(); i += 4) {
            int most = 0;
            for (std::size_t k = 0; k < 3; ++k)
                most = std::max(most, std::abs(int(withLayer.rgba[i + k]) - int(plain.rgba[i + k])));
            if (most > 2) ++differing;
            if (plain.rgba[i] > 20 && plain.rgba[i] < 150) ++patterned; // the pattern's dark parts and edges
        }
        EXPECT_GT(patterned, 500) << "the pattern shows";
        EXPECT_LE(differing, 10) << "pixels whose filtering differs";
    }
}

// The world is not drawn under the banner's strip; the picture is the same as when it was, to the pixel
// (the strip is opaque, and the world reaches the row above it), with the world at full and at reduced
// resolution.
TEST_F(RendererTest, TheWorldUnderTheBannersStripIsLeftOutUnseen) {
    bw::platform::AdService ads(bw::platform::AdMode::Ready);
    ads.addListener([&](const bw::platform::AdEvent& e) {
        if (e.type == bw::platform::AdEventType::InitializationCompleted) ads.loadBanner();
    });
    ads.initialize("key");
    ads.update(0.016f);
    ASSERT_TRUE(ads.isBannerVisible());
    const int w = window_->drawableWidth(), h = window_->drawableHeight();
    const int strip = AdOverlay::bottomInset(ads, w, h);
    ASSERT_GT(strip, 1);
    RenderList bare = topDown();
    bare.meshes.push_back(floor({0.9f, 0.3f, 0.2f, 1.0f}));
    bare.meshes.push_back(box({0.0f, 0.5f, -4.0f}, {3.0f, 1.0f, 3.0f}, {0.2f, 0.3f, 0.8f, 1.0f})); // under the strip
    RenderList withBanner = bare;
    AdOverlay().draw(ads, w, h, withBanner.ui);
    const auto rowsAbove = [&](const Image& img, int covered) {
        return std::vector<std::uint8_t>(img.rgba.begin(), img.rgba.begin() + std::size_t(h - covered) * w * 4);
    };
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        RendererOptions options;
        options.renderScale = scale;
        std::string error;
        const std::unique_ptr<Renderer> renderer = Renderer::create(error, options);
        ASSERT_TRUE(renderer) << error;
        const Image whole = draw(withBanner, *renderer);
        withBanner.uiCoveredBottom = strip;
        EXPECT_EQ(whole.rgba, draw(withBanner, *renderer).rgba);
        withBanner.uiCoveredBottom = 0;
        // Without the strip's pictures: the rows above the covered ones are as drawn whole, the covered
        // ones show the clear colour. Rows of either parity: at half scale the stretch reads rows in pairs.
        const Image bareWhole = draw(bare, *renderer);
        for (const int covered : {strip, strip - 1}) {
            SCOPED_TRACE(covered);
            bare.uiCoveredBottom = covered;
            const Image cut = draw(bare, *renderer);
            bare.uiCoveredBottom = 0;
            EXPECT_TRUE(rowsAbove(cut, covered) == rowsAbove(bareWhole, covered)) << "the world stops short";
            EXPECT_LT(glm::length(mean(cut, w / 2, h - covered / 2, 2)), 0.05f) << "drawn under the strip";
        }
    }
}
