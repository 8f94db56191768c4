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
// An element's own transform scale and rotation act about its pivot after layout (layout ignores them,
// as the authoring tool's does) and pass on to its children; a press hits what is drawn, so a pulsing
// button catches the pointer exactly where it shows, and an element scaled to nothing catches nothing.
class UiLayer final {
public:
    using ImageResolver = std::function<ImageRef(const std::string&)>;

    /// Lays out and draws the world's canvases into `out` for a window of `width` x `height` pixels. The
    /// bottom `bottomInset` pixels are not the canvases' (the ad banner's strip): every canvas lays out in
    /// the window above them, as on a screen of that shape, so nothing it holds lies under the strip.
    void build(platform::World& world, int width, int height, UiDrawList& out, const ImageResolver& images,
               int bottomInset = 0);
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
        glm::vec4 rect;                            // laid-out pixels before the transform: x, y (top), width, height
        glm::mat3 toLocal;                         // screen pixels -> the laid-out pixels of `rect`
        glm::vec4 clip;                            // screen pixels; width < 0: none
        platform::Handle<platform::Button> button; // its own, or the button it lies on
        glm::vec4 buttonRect;                      // that button's laid-out pixels
        glm::mat3 buttonToLocal;
        platform::Handle<platform::ScrollView> scroll;
        glm::mat3 scrollToLocal; // screen pixels -> the scroll view's laid-out pixels
        float scale = 1.0f;      // pixels per canvas unit
    };
    struct Press {
        int pointer = -1;
        platform::Handle<platform::Button> button;
        platform::Handle<platform::ScrollView> scroll;
        glm::vec2 start{0.0f}, last{0.0f};
        glm::vec4 buttonRect{0.0f};
        glm::mat3 buttonToLocal{1.0f};
        glm::mat3 scrollToLocal{1.0f};
        bool dragging = false;
        float scale = 1.0f;
    };
    // What a parent hands down the walk.
    struct Context {
        glm::vec4 rect;                         // the parent's rectangle, canvas units
        glm::vec4 clip;                         // screen pixels; width < 0: none
        platform::ScrollView* scroll = nullptr; // the enclosing scroll view
        platform::Button* button = nullptr;     // the enclosing button
        glm::vec4 buttonRect{0.0f};
        glm::mat3 buttonToLocal{1.0f};
        glm::mat3 toScreen{1.0f}; // laid-out pixels -> screen pixels
        glm::mat3 scrollToLocal{1.0f};
        float scale = 1.0f;
        float screenHeight = 0.0f;
    };

    void visit(platform::GameObject& object, const Context& parent, UiDrawList& out, const ImageResolver& images);
    const Hit* hitAt(glm::vec2 pixel) const;

    std::vector<Hit> hits_;
    Press press_;
};

} // namespace bw::render
