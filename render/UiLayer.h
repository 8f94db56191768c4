#pragma once

#include "render/ImageRef.h"
#include "render/UiDrawList.h"

#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <functional>
#include <string>
#include <vector>

namespace bw::platform {
class Button;
class GameObject;
class ScrollView;
class World;
} // namespace bw::platform

namespace bw::render {

// The screen UI of a world: lays out every active canvas for the window, draws images, panels and
// texts in hierarchy order (scroll views clip their children), remembers what the pointer can hit,
// and routes pointer presses to buttons and drags to scroll views. The pointer that lands on UI never
// reaches the joystick, and a drag that starts outside never presses a button.
class UiLayer final {
public:
    using ImageResolver = std::function<ImageRef(const std::string&)>;

    /// Lays out and draws the world's canvases into `out` for a window of `width` x `height` pixels.
    void build(platform::World& world, int width, int height, UiDrawList& out, const ImageResolver& images);
    /// Whether the last built UI has anything that catches the pointer at `pixel`.
    bool pointerOverUi(glm::vec2 pixel) const;
    /// A pointer went down; true when the UI takes it (the caller then keeps it from the joystick).
    bool pointerDown(int pointerId, glm::vec2 pixel);
    void pointerMove(int pointerId, glm::vec2 pixel);
    /// Releasing over the button that was pressed clicks it.
    void pointerUp(int pointerId, glm::vec2 pixel);
    /// Drops any press without clicking (focus lost, scene change).
    void cancel();

private:
    struct Hit {
        glm::vec4 rect; // pixels, x, y (top), width, height
        glm::vec4 clip; // pixels; width < 0: none
        platform::Handle<platform::Button> button;
        platform::Handle<platform::ScrollView> scroll;
        float scale = 1.0f; // pixels per canvas unit
    };
    struct Press {
        int pointer = -1;
        platform::Handle<platform::Button> button;
        platform::Handle<platform::ScrollView> scroll;
        glm::vec2 start{0.0f}, last{0.0f};
        glm::vec4 buttonRect{0.0f};
        bool dragging = false;
        float scale = 1.0f;
    };

    void visit(platform::GameObject& object, glm::vec4 parentRect, glm::vec4 clip, platform::ScrollView* scroll,
               float scale, float screenHeight, UiDrawList& out, const ImageResolver& images);
    const Hit* hitAt(glm::vec2 pixel) const;

    std::vector<Hit> hits_;
    Press press_;
};

} // namespace bw::render
