#include "render/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace bw::render;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::unique_ptr<Window> openSmall(std::string& error) {
    WindowOptions o;
    o.width = 200;
    o.height = 100;
    o.initAudio = false;
    o.targetFps = 0.0;
    return Window::open(o, error);
}

} // namespace

TEST(Window, WithoutADisplayReportsAnErrorInsteadOfCrashing) {
    ScopedEnv driver("SDL_VIDEODRIVER", "x11");
    ScopedEnv display("DISPLAY", ":987654");
    std::string error;
    auto w = openSmall(error);
    EXPECT_EQ(w, nullptr);
    EXPECT_NE(error.find("window:"), std::string::npos) << error;
}

// Mouse and touch both arrive as pointers in drawable pixels; SDL's mouse copies of touches are dropped,
// so a finger never presses twice.
TEST(Window, TranslatesPointerKeyAndWindowEvents) {
    std::string error;
    auto w = openSmall(error);
    if (!w) GTEST_SKIP() << "no display: " << error;
    std::vector<InputEvent> events;
    w->pollEvents(events); // drain start-up events

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 30;
    e.button.y = 40;
    e.button.which = 0;
    SDL_PushEvent(&e);
    e.button.which = SDL_TOUCH_MOUSEID; // synthesised from a touch: ignored
    SDL_PushEvent(&e);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 123456789;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    SDL_PushEvent(&f);
    f.type = SDL_FINGERUP;
    SDL_PushEvent(&f);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_w;
    SDL_PushEvent(&k);
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);

    events.clear();
    w->pollEvents(events);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, InputEventType::PointerDown);
    EXPECT_EQ(events[0].pointerId, 0);
    EXPECT_FALSE(events[0].isTouch);
    const float sx = static_cast<float>(w->drawableWidth()) / 200.0f;
    EXPECT_FLOAT_EQ(events[0].x, 30.0f * sx);
    EXPECT_EQ(events[1].type, InputEventType::PointerDown);
    EXPECT_TRUE(events[1].isTouch);
    EXPECT_GE(events[1].pointerId, 1);
    EXPECT_FLOAT_EQ(events[1].x, 0.5f * static_cast<float>(w->drawableWidth()));
    EXPECT_FLOAT_EQ(events[1].y, 0.25f * static_cast<float>(w->drawableHeight()));
    EXPECT_EQ(events[2].type, InputEventType::PointerUp);
    EXPECT_EQ(events[2].pointerId, events[1].pointerId);
    EXPECT_EQ(events[3].type, InputEventType::KeyDown);
    EXPECT_EQ(events[3].key, Key::W);
    EXPECT_EQ(events[4].type, InputEventType::CloseRequested);
}

// A frame handed over with swapLater stays in the back buffer until it is presented, is presented once
// however often swapPending is asked, and a plain swap presents it too.
TEST(Window, AFrameHandedOverLaterIsPresentedOnceWhenAsked) {
    std::string error;
    auto w = openSmall(error);
    if (!w) GTEST_SKIP() << "no display: " << error;
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    w->swapLater();
    EXPECT_EQ(w->presentedFrames(), 0);
    const Image drawn = w->readPixels();
    ASSERT_FALSE(drawn.rgba.empty());
    EXPECT_EQ(drawn.rgba[0], 255);
    EXPECT_EQ(drawn.rgba[1], 0);
    w->swapPending();
    EXPECT_EQ(w->presentedFrames(), 1);
    w->swapPending();
    EXPECT_EQ(w->presentedFrames(), 1);

    w->swapLater();
    w->swap();
    EXPECT_EQ(w->presentedFrames(), 2);
    w->swapPending();
    EXPECT_EQ(w->presentedFrames(), 2);
    w->swap(); // a turn that drew nothing still presents (and keeps its pace)
    EXPECT_EQ(w->presentedFrames(), 3);
}
