#include "render/UiLayer.h"

#include "platform/AdService.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/ScrollView.h"
#include "platform/UiImage.h"
#include "platform/UiRect.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include "support/Process.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bw;
using namespace bw::platform;
using bw::render::UiLayer;

namespace {

// Counts the clicks a button binding delivers.
class ClickCounter final : public Component {
public:
    int clicks = 0;
    int lastArgument = 0;
    void Count() { ++clicks; }
    void CountWith(int n) {
        ++clicks;
        lastArgument = n;
    }
};

} // namespace

BW_REGISTER_COMPONENT(ClickCounter) {
    r.op("Count", &ClickCounter::Count);
    r.op("CountWith", &ClickCounter::CountWith);
}

namespace {

UiRect& rectOn(GameObject& go, glm::vec2 anchorMin, glm::vec2 anchorMax, glm::vec2 pos, glm::vec2 size,
               glm::vec2 pivot = glm::vec2(0.5f)) {
    UiRect& r = go.addComponent<UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    r.pivot = pivot;
    return r;
}

} // namespace

// Worked out by hand on a 1280x720 canvas.
TEST(UiRect, LaysOutAnchorsPivotAndSizeLikeTheAuthoringTool) {
    World world;
    GameObject& canvasObject = world.createObject("Canvas");
    canvasObject.addComponent<Canvas>();
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pos, size, pivot;
        glm::vec4 expected;
    };
    const Case cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {0.5f, 0.5f}, {540, 310, 200, 100}},
        {"top-left corner", {0, 1}, {0, 1}, {20, -20}, {100, 50}, {0, 1}, {20, 650, 100, 50}},
        {"bottom strip stretched", {0, 0}, {1, 0}, {0, 40}, {-40, 80}, {0.5f, 0.5f}, {20, 0, 1240, 80}},
        {"full screen", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0, 1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& go = world.createObject(c.name, &canvasObject.transform());
        const UiRect& r = rectOn(go, c.anchorMin, c.anchorMax, c.pos, c.size, c.pivot);
        const glm::vec4 got = r.rectInCanvas();
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-3f) << "component " << i;
    }
    // A child lays out inside its parent's rectangle, not the canvas.
    GameObject& panel = world.createObject("Panel", &canvasObject.transform());
    rectOn(panel, {0, 0}, {0, 0}, {100, 100}, {200, 200}, {0, 0});
    GameObject& child = world.createObject("Child", &panel.transform());
    const UiRect& cr = rectOn(child, {1, 1}, {1, 1}, {0, 0}, {50, 50}, {1, 1});
    EXPECT_EQ(cr.rectInCanvas(), glm::vec4(250, 250, 50, 50));
}

TEST(Canvas, ScalesTheReferenceLayoutToTheWindow) {
    struct Case {
        const char* name;
        ScreenMatchMode mode;
        glm::vec2 window;
        float scale;
    };
    const Case cases[] = {
        {"same shape, twice the size", ScreenMatchMode::Expand, {2560, 1440}, 2.0f},
        // A portrait phone: the reference width fits across, the canvas grows taller.
        {"portrait, expand", ScreenMatchMode::Expand, {720, 1280}, 0.5625f},
        {"wide window, expand", ScreenMatchMode::Expand, {2560, 720}, 1.0f},
        {"portrait, shrink", ScreenMatchMode::Shrink, {720, 1280}, 1280.0f / 720.0f},
        // Twice as tall, same width: halfway between the two ratios in log terms, so sqrt(2).
        {"twice as tall, matched halfway", ScreenMatchMode::MatchWidthOrHeight, {1280, 1440}, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Canvas& canvas = world.createObject("Canvas").addComponent<Canvas>();
        canvas.screenMatchMode = c.mode;
        canvas.setScreenSize(c.window);
        EXPECT_NEAR(canvas.scaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(canvas.size().x, c.window.x / c.scale, 0.01f);
        EXPECT_NEAR(canvas.size().y, c.window.y / c.scale, 0.01f);
        if (c.mode == ScreenMatchMode::Expand) {
            EXPECT_GE(canvas.size().x, 1280.0f - 0.01f);
            EXPECT_GE(canvas.size().y, 720.0f - 0.01f);
        }
    }
}

// The game's own canvases with every panel shown, in a landscape window and on portrait phones: every
// rectangle and text box drawn outside a scroll view lies on the screen. (At a portrait 720x1280 the win,
// bonus and well-done banners, 780 reference units wide with stars beyond, ran off both sides.)
TEST(ShippedCanvases, KeepEveryElementOnScreenAtAnyWindowShape) {
    WorldConfig config;
    config.contentDir = test::repoContentDir();
    World world(config);
    for (const char* name : {"ui/FactoryCanvas", "ui/MapPanel"}) {
        std::string error;
        GameObject* prototype = world.getTemplate(name, error);
        ASSERT_NE(prototype, nullptr) << error;
        GameObject* copy = world.instantiate(*prototype);
        ASSERT_NE(copy, nullptr);
        // Every panel at once: what one shows, the others would too.
        std::function<void(GameObject&)> showAll = [&](GameObject& go) {
            go.setActive(true);
            for (Transform* child : go.transform().children()) showAll(child->gameObject());
        };
        showAll(*copy);
    }
    const glm::ivec2 windows[] = {{1280, 720}, {720, 1280}, {1080, 2400}, {1024, 768}, {2560, 1080}};
    // Each shape without and then with the ad banner's strip along the bottom, which nothing may reach into.
    constexpr std::size_t shapes = std::size(windows);
    for (std::size_t pass = 0; pass < 2 * shapes; ++pass) {
        const glm::ivec2 size = windows[pass % shapes];
        const int inset = pass >= shapes ? platform::AdService::bannerHeight(size.x, size.y) : 0;
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << " above " << inset);
        UiLayer layer;
        render::UiDrawList list;
        layer.build(
            world, size.x, size.y, list, [](const std::string&) { return render::ImageRef{}; }, inset);
        int clipDepth = 0, checked = 0;
        for (const render::UiDrawList::Command& cmd : list.commands()) {
            if (cmd.kind == render::UiDrawList::Kind::PushClip) ++clipDepth;
            if (cmd.kind == render::UiDrawList::Kind::PopClip) --clipDepth;
            if (clipDepth > 0 || cmd.kind == render::UiDrawList::Kind::PushClip ||
                cmd.kind == render::UiDrawList::Kind::PopClip)
                continue;
            const glm::vec4 r = cmd.rect;
            const std::string what =
                cmd.kind == render::UiDrawList::Kind::Text ? std::string(list.textOf(cmd)) : "a rectangle";
            EXPECT_GE(r.x, -0.5f) << what;
            EXPECT_GE(r.y, -0.5f) << what;
            EXPECT_LE(r.x + r.z, static_cast<float>(size.x) + 0.5f) << what;
            EXPECT_LE(r.y + r.w, static_cast<float>(size.y - inset) + 0.5f) << what;
            ++checked;
        }
        EXPECT_GT(checked, 20);
    }
}

class UiLayerTest : public testing::Test {
protected:
    UiLayerTest() {
        GameObject& canvasObject = world.createObject("Canvas");
        canvasObject.addComponent<Canvas>();
        canvas = &canvasObject;
        GameObject& target = world.createObject("Target");
        counter = &target.addComponent<ClickCounter>();
        GameObject& b = world.createObject("Buy", canvas ? &canvas->transform() : nullptr);
        // 200 x 100 at the bottom-left corner of the screen: pixels x 0..200, y 620..720.
        rectOn(b, {0, 0}, {0, 0}, {0, 0}, {200, 100}, {0, 0});
        b.addComponent<UiImage>();
        button = &b.addComponent<Button>();
        button->onClick.push_back({Handle<GameObject>(&target), "ClickCounter", "Count", ""});
    }
    void build() {
        render::UiDrawList list;
        ui.build(world, 1280, 720, list, [](const std::string&) { return render::ImageRef::solid(); });
    }
    void tap(glm::vec2 down, glm::vec2 up) {
        ui.pointerDown(1, down);
        ui.pointerMove(1, up);
        ui.pointerUp(1, up);
    }

    World world;
    GameObject* canvas = nullptr;
    ClickCounter* counter = nullptr;
    Button* button = nullptr;
    UiLayer ui;
};

TEST_F(UiLayerTest, TapOnAButtonClicksItOnceAndOnlyThere) {
    build();
    EXPECT_TRUE(ui.pointerOverUi({100, 670}));
    EXPECT_FALSE(ui.pointerOverUi({640, 360}));
    EXPECT_FALSE(ui.pointerDown(2, {640, 360})) << "a press outside the UI is left for the joystick";
    tap({100, 670}, {110, 675});
    EXPECT_EQ(counter->clicks, 1);
    tap({100, 670}, {400, 400}); // released elsewhere: no click
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_FALSE(button->isPressed);
}

// With a strip along the bottom taken (the ad banner's), the canvas lays out in the window above it: the
// corner button moves up by the strip, and a press on the strip finds no UI.
TEST_F(UiLayerTest, ABottomInsetMovesTheLayoutAboveTheStrip) {
    render::UiDrawList list;
    ui.build(
        world, 1280, 720, list, [](const std::string&) { return render::ImageRef::solid(); }, 64);
    ASSERT_FALSE(list.commands().empty());
    const glm::vec4 drawn = list.commands().front().rect;
    EXPECT_NEAR(drawn.y + drawn.w, 656.0f, 0.5f);
    EXPECT_FALSE(ui.pointerOverUi({100, 690}));
    EXPECT_TRUE(ui.pointerOverUi({drawn.x + 5.0f, drawn.y + 5.0f}));
    tap({drawn.x + 5.0f, drawn.y + 5.0f}, {drawn.x + 6.0f, drawn.y + 6.0f});
    EXPECT_EQ(counter->clicks, 1);
}

TEST_F(UiLayerTest, PressedTintAndDisabledButtons) {
    build();
    ui.pointerDown(1, {50, 650});
    EXPECT_TRUE(button->isPressed);
    EXPECT_EQ(button->tint(), button->pressedColor);
    ui.pointerUp(1, {50, 650});
    button->interactable = false;
    build();
    tap({50, 650}, {50, 650});
    EXPECT_EQ(counter->clicks, 1) << "only the first, interactable tap counts";
    EXPECT_TRUE(ui.pointerOverUi({50, 650})) << "a disabled button still keeps the pointer from the joystick";
    EXPECT_EQ(button->tint(), button->disabledColor);
}

TEST_F(UiLayerTest, ClickPassesArgumentsAndSkipsBrokenBindings) {
    button->onClick.clear();
    GameObject& target = world.createObject("Other");
    ClickCounter& other = target.addComponent<ClickCounter>();
    button->onClick.push_back({Handle<GameObject>(&target), "ClickCounter", "NoSuchOperation", ""});
    button->onClick.push_back({Handle<GameObject>(&target), "ClickCounter", "CountWith", "3"});
    build();
    tap({10, 710}, {10, 710});
    EXPECT_EQ(other.clicks, 1);
    EXPECT_EQ(other.lastArgument, 3);
}

TEST_F(UiLayerTest, HiddenElementsNeitherDrawNorCatch) {
    button->gameObject().setActive(false);
    build();
    EXPECT_FALSE(ui.pointerOverUi({100, 670}));
    tap({100, 670}, {100, 670});
    EXPECT_EQ(counter->clicks, 0);
}

// A drag inside a scroll view moves its content and never clicks the button it started on.
TEST_F(UiLayerTest, ScrollViewDragsContentAndClipsIt) {
    GameObject& view = world.createObject("Scroll", &canvas->transform());
    rectOn(view, {0, 0}, {0, 0}, {300, 300}, {400, 100}, {0, 0}); // pixels x 300..700, y 320..420
    ScrollView& scroll = view.addComponent<ScrollView>();
    GameObject& content = world.createObject("Content", &view.transform());
    UiRect& contentRect = rectOn(content, {0, 0}, {0, 1}, {0, 0}, {1200, 0}, {0, 0.5f});
    scroll.content = Handle<GameObject>(&content);
    GameObject& item = world.createObject("Item", &content.transform());
    rectOn(item, {0, 0}, {0, 1}, {50, 0}, {100, 0}, {0, 0.5f});
    item.addComponent<UiImage>();
    Button& itemButton = item.addComponent<Button>();
    itemButton.onClick.push_back({Handle<GameObject>(&counter->gameObject()), "ClickCounter", "Count", ""});
    build();

    ui.pointerDown(1, {400, 370});
    ui.pointerMove(1, {300, 370});
    ui.pointerUp(1, {300, 370});
    EXPECT_EQ(counter->clicks, 0);
    EXPECT_FLOAT_EQ(contentRect.anchoredPosition.x, -100.0f);
    // Dragging right past the start stops at the first item: no gap opens on the left.
    ui.pointerDown(1, {400, 370});
    ui.pointerMove(1, {650, 370});
    ui.pointerUp(1, {650, 370});
    EXPECT_FLOAT_EQ(contentRect.anchoredPosition.x, 0.0f);
    // Far left, the content's right end meets the view's right end: 1200 - 400.
    scroll.scrollBy({-5000, 0});
    EXPECT_FLOAT_EQ(contentRect.anchoredPosition.x, -800.0f);
    // The item is now scrolled out of the view: clipped, it catches nothing there.
    build();
    EXPECT_FALSE(ui.pointerOverUi({250, 370}));
}

namespace {

// The drawn corners of a command: its rectangle through its transform.
std::vector<glm::vec2> drawnCorners(const render::UiDrawList::Command& c) {
    const glm::vec4 r = c.rect;
    std::vector<glm::vec2> out;
    for (glm::vec2 p :
         {glm::vec2(r.x, r.y), glm::vec2(r.x + r.z, r.y), glm::vec2(r.x + r.z, r.y + r.w), glm::vec2(r.x, r.y + r.w)})
        out.push_back(glm::vec2(c.transform * glm::vec3(p, 1.0f)));
    return out;
}

} // namespace

// A pulsing or turned element draws scaled or turned about its pivot, its children with it, and a press
// lands on what is drawn, not on the rectangle it was laid out in.
TEST_F(UiLayerTest, OwnScaleAndRotationDrawAboutThePivotAndHitWhatIsDrawn) {
    // The button: pixels x 0..200, y 620..720, pivot at its bottom-left corner (0, 720).
    GameObject& b = button->gameObject();
    GameObject& label = world.createObject("Label", &b.transform());
    label.addComponent<UiImage>(); // fills the button, catches the pointer and passes a press to it
    b.transform().setLocalScale({0.5f, 0.5f, 1.0f});
    render::UiDrawList list;
    ui.build(world, 1280, 720, list, [](const std::string&) { return render::ImageRef::solid(); });
    ASSERT_EQ(list.commands().size(), 2u);
    const std::vector<glm::vec2> expected = {{0, 670}, {100, 670}, {100, 720}, {0, 720}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "button" : "child");
        const std::vector<glm::vec2> got = drawnCorners(list.commands()[i]);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(glm::length(got[k] - expected[k]), 0.0f, 1e-3f) << k;
    }
    EXPECT_TRUE(ui.pointerOverUi({90, 700}));
    EXPECT_FALSE(ui.pointerOverUi({150, 650})) << "inside the laid-out rectangle, outside the drawn one";
    tap({150, 650}, {150, 650});
    EXPECT_EQ(counter->clicks, 0);
    tap({90, 700}, {90, 700});
    EXPECT_EQ(counter->clicks, 1);

    // Turned a quarter about its centre (100, 670), 200 x 100 stands as 100 x 200: y 570..770, x 50..150.
    UiRect& r = *b.getComponent<UiRect>();
    r.pivot = {0.5f, 0.5f};
    r.anchoredPosition = {100, 50};
    b.transform().setLocalScale({1, 1, 1});
    b.transform().setLocalEulerAngles({0, 0, 90});
    build();
    struct Probe {
        glm::vec2 pixel;
        bool hit;
    };
    for (const Probe& p :
         {Probe{{100, 590}, true}, Probe{{60, 700}, true}, Probe{{20, 670}, false}, Probe{{180, 670}, false}}) {
        SCOPED_TRACE(testing::Message() << p.pixel.x << ", " << p.pixel.y);
        EXPECT_EQ(ui.pointerOverUi(p.pixel), p.hit);
    }
    // Pressed on its child picture, where the turned button shows.
    tap({100, 590}, {100, 595});
    EXPECT_EQ(counter->clicks, 2);

    // Scaled to nothing (a pop-in before it starts): nothing drawn, nothing caught.
    b.transform().setLocalScale({0, 0, 0});
    list.clear();
    ui.build(world, 1280, 720, list, [](const std::string&) { return render::ImageRef::solid(); });
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(ui.pointerOverUi({100, 670}));
}
