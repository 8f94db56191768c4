/*
 * Fills render lists from small worlds and checks what comes out, both as list entries and, for
 * icons, as pixels read back from a real window. One window and one renderer serve the whole
 * suite, while the world and its content folder are made afresh for each test. Objects placed in
 * the world go through SceneRenderer::build into a RenderList, which the renderer then draws.
 * Several tests build repeatedly with the same SceneRenderer, because what it keeps between frames
 * is part of what they check.
 */
#include "render/SceneRenderer.h"
#include "render/Renderer.h"
#include "render/StillnessTracker.h"
#include "render/Window.h"

#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/Outline.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/UiImage.h"
#include "platform/UiRect.h"
#include "platform/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace bw;
using namespace bw::platform;

namespace {

// A window, a renderer and a world with a content folder holding one item template.
class SceneRendererTest : public testing::Test {
protected:
    // Ownership passes to the raw statics, so TearDownTestSuite must delete them. On failure the
    // pointer stays null and reason_ holds the text that SetUp prints when it skips.
    static void SetUpTestSuite() {
        render::WindowOptions o;
        o.width = 320;
        o.height = 240;
        o.initAudio = false;
        o.targetFps = 0.0;
        o.resizable = false;
        window_ = render::Window::open(o, reason_).release();
        if (window_ != nullptr) renderer_ = render::Renderer::create(reason_).release();
    }
    // The renderer goes before the window, the reverse of the order they were created in.
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        if (window_ == nullptr || renderer_ == nullptr) GTEST_SKIP() << "no display: " << reason_;
        // The process id keeps test processes running at the same time from sharing, and deleting,
        // one another's folder.
        content_ = std::filesystem::temp_directory_path() / ("bw_scene_renderer_" + std::to_string(::getpid()));
        std::filesystem::create_directories(content_ / "templates/items");
        // The temporary stream closes at the end of the statement, so the template is completely
        // written before the world is created.
        std::ofstream(content_ / "templates/items/Ball.json")
            << R"({"name": "Ball", "components": [{"type": "MeshRenderer", "parts": [{"mesh": "sphere", "color": [0.95, 0.1, 0.1, 1]}]}]})";
        WorldConfig config;
        config.contentDir = content_;
        world_ = std::make_unique<World>(config);
        GameObject& cam = world_->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0.0f, 20.0f, 0.0f});
        cam.transform().setLocalEulerAngles({90.0f, 0.0f, 0.0f}); // straight down; screen up is +z
        Camera& c = cam.addComponent<Camera>();
        // Half the visible height: 10 units high, so 10 * 320 / 240 = 13.3 units across at the
        // requested window size.
        c.orthographicSize = 5.0f;
        c.backgroundColor = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    // Runs after a skipped SetUp as well, with world_ null and content_ empty. The error_code
    // overload reports a failed removal through ec instead of throwing.
    void TearDown() override {
        world_.reset();
        std::error_code ec;
        std::filesystem::remove_all(content_, ec);
    }
    // pos is a world position even when there is a parent: a box placed at y 1.2 under one at y
    // 0.5 is expected at world height 1.2.
    GameObject& box(const char* name, glm::vec3 pos, glm::vec4 color, Transform* parent = nullptr) {
        GameObject& go = world_->createObject(name, parent);
        go.transform().setPosition(pos);
        MeshPart part;
        part.mesh = "box";
        part.color = color;
        go.addComponent<MeshRenderer>().parts.push_back(part);
        return go;
    }
    // Uses the drawable size, which can differ from the 320x240 asked for on a scaled display. The
    // pixels are read before the swap, while the frame just rendered is still the current one.
    render::Image draw(render::SceneRenderer& scene, render::RenderList& list) {
        scene.build(*world_, list, window_->drawableWidth(), window_->drawableHeight());
        renderer_->render(list, window_->drawableWidth(), window_->drawableHeight());
        render::Image img = window_->readPixels();
        window_->swap();
        return img;
    }

    static render::Window* window_;
    static render::Renderer* renderer_;
    static std::string reason_;
    std::filesystem::path content_;
    std::unique_ptr<World> world_;
};

render::Window* SceneRendererTest::window_ = nullptr;
render::Renderer* SceneRendererTest::renderer_ = nullptr;
std::string SceneRendererTest::reason_;

} // namespace

TEST_F(SceneRendererTest, ActiveObjectsBecomeInstancesSeenThroughTheMainCamera) {
    GameObject& machine = box("Machine", {0, 0.5f, 0}, {0.2f, 0.4f, 0.9f, 1});
    machine.addComponent<Outline>().color = {1, 1, 0, 1};
    box("Lid", {0, 1.2f, 0}, {1, 1, 1, 1}, &machine.transform()); // outlined through its parent
    // Two separate ways to drop out of the list: here the whole object is inactive, below only its
    // MeshRenderer is disabled.
    GameObject& hidden = box("Hidden", {3, 0.5f, 0}, {1, 0, 0, 1});
    hidden.setActive(false);
    GameObject& off = box("Off", {-3, 0.5f, 0}, {1, 0, 0, 1});
    off.getComponent<MeshRenderer>()->setEnabled(false);
    GameObject& label = world_->createObject("Label");
    label.addComponent<TextLabel>().text = "12";

    render::SceneRenderer scene(*renderer_);
    render::RenderList list;
    scene.build(*world_, list, 320, 240);
    // Four boxes were made; only Machine and Lid remain.
    ASSERT_EQ(list.meshes.size(), 2u);
    for (const render::MeshInstance& m : list.meshes) {
        EXPECT_TRUE(m.outline);
        EXPECT_EQ(m.outlineColor, glm::vec4(1, 1, 0, 1));
    }
    // Column 3 of a glm matrix holds the translation. Index 1 is the Lid, so a parent has to come
    // before its child in the list.
    EXPECT_FLOAT_EQ(list.meshes[1].world[3].y, 1.2f);
    EXPECT_EQ(list.texts.size(), 1u);
    EXPECT_FLOAT_EQ(list.camera.orthographicSize, 5.0f);
    EXPECT_FLOAT_EQ(list.camera.position.y, 20.0f);

    machine.getComponent<Outline>()->setEnabled(false);
    // The same list is filled again, so build must replace the old entries: if it appended,
    // meshes[0] would still be the outlined one.
    scene.build(*world_, list, 320, 240);
    EXPECT_FALSE(list.meshes[0].outline);

    // A camera with a minimum width: a wide window keeps the size, a portrait one sees that width across.
    Camera* camera = world_->findWithTag("MainCamera")->getComponent<Camera>();
    camera->minimumWidth = 12.0f; // 320x240 at size 5 shows 13.3 across
    scene.build(*world_, list, 320, 240);
    EXPECT_FLOAT_EQ(list.camera.orthographicSize, 5.0f);
    scene.build(*world_, list, 720, 1280);
    // At size 5 this window would show only 10 * 720 / 1280 = 5.6 units across, so the size grows
    // to 6 * 1280 / 720 = 10.67.
    EXPECT_FLOAT_EQ(list.camera.orthographicSize, 12.0f * 0.5f * 1280.0f / 720.0f);
    const render::ViewProjection vp = render::ViewProjection::fromCamera(list.camera, 720, 1280);
    // The camera stands at x 0, so x 6 is half of the 12 units and lands on the right edge, pixel
    // 720.
    EXPECT_NEAR(vp.worldToScreen({6.0f, 0.0f, 0.0f}).x, 720.0f, 0.5f) << "the minimum width spans the window";
}

// Part matrices are kept from frame to frame while nothing under them changes: whatever changes (the object,
// an object above it, a part's own placement, the parts themselves), the frame it changes shows it, to the bit.
TEST_F(SceneRendererTest, PartsStandWhereTheyAreTheFrameAnythingUnderThemChanges) {
    GameObject& arm = box("Arm", {1, 0.5f, 0}, {1, 1, 1, 1});
    GameObject& hand = box("Hand", {0, 1, 0}, {1, 1, 1, 1}, &arm.transform());
    MeshRenderer& handMesh = *hand.getComponent<MeshRenderer>();
    MeshPart finger;
    finger.mesh = "cylinder";
    finger.position = {0.2f, 0.3f, 0};
    finger.rotation = {0, 0, 30};
    finger.scale = {0.1f, 0.4f, 0.1f};
    handMesh.parts.push_back(finger);
    GameObject& crate = box("Crate", {-2, 0.5f, 1}, {1, 1, 1, 1});
    // The order in which the meshes are expected. It still holds after the last case, where the
    // crate moves under the hand.
    const std::vector<GameObject*> drawn = {&arm, &hand, &crate};

    render::SceneRenderer scene(*renderer_);
    render::RenderList list;
    // Builds a frame and works out each part's matrix from scratch, so a stale kept matrix shows
    // up as a difference.
    const auto check = [&](const char* what) {
        scene.build(*world_, list, 320, 240);
        std::size_t i = 0;
        for (const GameObject* go : drawn) {
            for (const MeshPart& p : go->getComponent<MeshRenderer>()->parts) {
                // Returns from the lambda only, before a list that is too short is indexed past
                // its end.
                ASSERT_LT(i, list.meshes.size()) << what;
                const glm::mat4 local = glm::translate(glm::mat4(1.0f), p.position) *
                                        glm::mat4_cast(quatFromEuler(p.rotation)) *
                                        glm::scale(glm::mat4(1.0f), p.scale);
                // The comparison below is exact, so the factors and their grouping matter:
                // multiplying floats in another order can change the last bit.
                const glm::mat4 expected = go->transform().localToWorld() * local;
                const render::MeshInstance& m = list.meshes[i++];
                EXPECT_EQ(m.world, expected) << what << ": " << go->name();
                // The shape value must be refreshed along with the matrix it is computed from.
                EXPECT_EQ(m.shape, render::StillnessTracker::shapeOf(m.mesh, m.world)) << what << ": " << go->name();
            }
        }
        EXPECT_EQ(i, list.meshes.size()) << what;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases build on one another, so their order matters. Those using parts[1] must precede
    // the replacement, which leaves the hand with one part and takes the list from four meshes to
    // three.
    const Case cases[] = {
        {"nothing changed", [] {}},
        {"the object moved",
         [&] {
             crate.transform().setPosition({-2, 0.5f, 3});
         }},
        {"an object above it turned",
         [&] {
             // The hand stands one unit to the side of the arm, so it swings round although its
             // own transform is not touched.
             arm.transform().setLocalEulerAngles({0, 45, 0});
         }},
        {"moved away and back between frames",
         [&] {
             crate.transform().setPosition({5, 5, 5});
             crate.transform().setPosition({-2, 0.5f, 3});
         }},
        {"a part turned", [&] { handMesh.parts[1].rotation.z = 31.0f; }},
        {"a part grew by the least step a float takes",
         [&] { handMesh.parts[1].scale.y = std::nextafter(handMesh.parts[1].scale.y, 1.0f); }},
        {"a part moved", [&] { handMesh.parts[0].position.x = 0.25f; }},
        {"the parts were replaced by another object's",
         [&] { handMesh.parts = crate.getComponent<MeshRenderer>()->parts; }},
        {"the object was put under another", [&] { crate.transform().setParent(&hand.transform(), false); }},
    };
    // Fills whatever the renderer keeps, so that "nothing changed" is the first frame able to
    // reuse it.
    check("the first frame");
    for (const Case& c : cases) {
        c.change();
        check(c.what);
    }
}

// An item template named as "icon:items/Ball" is baked into the icon atlas and shows on screen and in the world.
TEST_F(SceneRendererTest, IconNamesBakeTemplatesIntoPictures) {
    GameObject& canvas = world_->createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& picture = world_->createObject("Picture", &canvas.transform());
    UiRect& r = picture.addComponent<UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = {0.0f, 1.0f};
    r.sizeDelta = {400.0f, 400.0f}; // canvas units, from the top-left corner
    picture.addComponent<UiImage>().sprite = "icon:items/Ball";
    GameObject& bubble = world_->createObject("Bubble");
    bubble.transform().setPosition({3.0f, 1.0f, 0.0f});
    SpriteRenderer& sr = bubble.addComponent<SpriteRenderer>();
    sr.sprite = "icon:items/Ball";
    sr.size = {2.0f, 2.0f};

    render::SceneRenderer scene(*renderer_);
    render::RenderList list;
    const render::Image img = draw(scene, list);
    // Only the SpriteRenderer yields a billboard; the UiImage with the same icon name does not
    // count here.
    ASSERT_EQ(list.billboards.size(), 1u);
    EXPECT_EQ(list.billboards[0].image.source, render::ImageRef::Source::Icon);
    const float scale = canvas.getComponent<Canvas>()->scaleFactor();
    // The middle of the 400-unit picture, used for both x and y because it hangs from the top-left
    // corner. With a scale factor of 0.5 this is pixel 100, and the sample covers 96 to 103.
    const int centre = static_cast<int>(200.0f * scale);
    const glm::vec4 ui = img.meanColor(centre - 4, centre - 4, 8, 8);
    // The ball's red is 0.95 and its green 0.1. The loose limits leave room for shading, yet the
    // black background fails on red and a white picture on green.
    EXPECT_GT(ui.r, 0.4f);
    EXPECT_LT(ui.g, 0.25f);
    const render::ViewProjection vp =
        render::ViewProjection::fromCamera(list.camera, window_->drawableWidth(), window_->drawableHeight());
    // In a 320x240 window a unit is 24 pixels, so x 3 lands at 160 + 72 = 232. The two-unit sprite
    // is 48 pixels wide there, well beyond the 6-pixel sample.
    const glm::vec3 at = vp.worldToScreen(bubble.transform().position());
    const glm::vec4 world = img.meanColor(static_cast<int>(at.x) - 3, static_cast<int>(at.y) - 3, 6, 6);
    EXPECT_GT(world.r, 0.4f);
    EXPECT_LT(world.g, 0.25f);
    // Unknown names fall back to a dot instead of failing.
    EXPECT_EQ(scene.resolveImage("icon:items/NoSuchThing").source, render::ImageRef::Source::Sprite);
}

// "icon:/<path>" pictures a scene object, even one not shown yet, and a later scene's object of the same
// path gets its own picture rather than the earlier one's.
TEST_F(SceneRendererTest, IconOfASceneObjectFollowsTheSceneLoaded) {
    GameObject& machine = box("Machine", {0.0f, 0.0f, 0.0f}, {0.95f, 0.1f, 0.1f, 1.0f});
    machine.setActive(false); // what a buy zone unlocks is hidden until then
    GameObject& canvas = world_->createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& picture = world_->createObject("Picture", &canvas.transform());
    UiRect& r = picture.addComponent<UiRect>();
    r.anchorMin = r.anchorMax = r.pivot = {0.0f, 1.0f};
    r.sizeDelta = {400.0f, 400.0f};
    picture.addComponent<UiImage>().sprite = "icon:/Machine";

    render::SceneRenderer scene(*renderer_);
    render::RenderList list;
    const render::Image before = draw(scene, list);
    const int centre = static_cast<int>(200.0f * canvas.getComponent<Canvas>()->scaleFactor());
    const glm::vec4 first = before.meanColor(centre - 4, centre - 4, 8, 8);
    EXPECT_GT(first.r, 0.4f);
    EXPECT_LT(first.b, 0.25f);

    // The canvas and camera outlive the load, so the same UiImage asks for the same icon name in
    // the next scene, where /Machine is blue instead of red.
    world_->dontDestroyOnLoad(canvas);
    world_->dontDestroyOnLoad(*world_->findWithTag("MainCamera"));
    std::ofstream(content_ / "Next.json")
        << R"({"name": "Next", "objects": [{"name": "Machine", "active": false, "components": [{"type": "MeshRenderer",
              "parts": [{"mesh": "box", "color": [0.1, 0.2, 0.95, 1]}]}]}]})";
    std::string error;
    ASSERT_TRUE(world_->loadSceneFileNow(content_ / "Next.json", 1, error)) << error;
    // Reuses the SceneRenderer that already pictured the red machine; a picture looked up by path
    // alone would still come out red.
    const glm::vec4 second = draw(scene, list).meanColor(centre - 4, centre - 4, 8, 8);
    EXPECT_GT(second.b, 0.4f);
    EXPECT_LT(second.r, 0.25f);
    // A path with nothing there falls back to a dot instead of failing.
    EXPECT_EQ(scene.resolveImage("icon:/NoSuchObject").source, render::ImageRef::Source::Sprite);
}
