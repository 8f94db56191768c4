#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw::platform {

/// How a canvas scales its reference layout to a window of another shape.
enum class ScreenMatchMode : std::int32_t {
    MatchWidthOrHeight = 0, // weigh the width and height ratios by `matchWidthOrHeight`
    Expand = 1,             // the smaller ratio: the whole reference screen always fits the window
    Shrink = 2,             // the larger ratio: the reference screen always covers the window
};

/// The root of a screen UI tree. Layout is authored in a 1280x720 reference screen and scaled to the
/// window by `screenMatchMode`. The default, `Expand`, keeps every element laid out in the reference
/// screen on the window whatever its shape: a portrait phone sees the reference width across its width
/// (the canvas grows taller), a wide window the reference height (the canvas grows wider).
/// The renderer reports the window size each frame. Canvases draw by `sortOrder`, higher on top.
class Canvas final : public Component {
public:
    std::int32_t sortOrder = 0;
    glm::vec2 referenceResolution{1280.0f, 720.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.5f; // 0 width, 1 height; `MatchWidthOrHeight` only

    /// The window size in pixels; sets the scale factor and the canvas size.
    void setScreenSize(glm::vec2 pixels);
    /// Pixels per canvas unit.
    float scaleFactor() const { return scaleFactor_; }
    /// The canvas in canvas units (the reference resolution stretched to the window's shape).
    glm::vec2 size() const { return size_; }
    glm::vec2 screenSize() const { return screen_; }

private:
    glm::vec2 screen_{1280.0f, 720.0f};
    float scaleFactor_ = 1.0f;
    glm::vec2 size_{1280.0f, 720.0f};
};

} // namespace bw::platform
