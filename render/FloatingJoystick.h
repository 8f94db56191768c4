#pragma once

#include "render/UiDrawList.h"

#include <glm/glm.hpp>

#include <algorithm>

namespace bw::render {

// The on-screen stick that appears where a drag starts outside the UI: a ring at the press point and a
// knob that follows the pointer within the ring. Axes are in [-1, 1]: x right, y up the screen.
class FloatingJoystick final {
public:
    /// Ring radius in pixels on a window whose short side is 720 pixels; scaled with that side.
    static constexpr float referenceRadius = 90.0f;

    /// The window's size. The ring follows its short side, the span of a thumb on a phone held either
    /// way (by the height alone, a 720x1280 portrait window drew a ring 44% of its width across).
    void setScreenSize(float width, float height) {
        scale_ = std::min(width, height) / 720.0f;
        screen_ = {width, height};
    }
    /// The bottom strip of the window that is not the stick's (the ad banner): a press in it starts no
    /// stick, and the ring of a press just above it is lifted clear of it.
    void setBottomInset(float pixels) { inset_ = std::max(0.0f, pixels); }
    /// Where the ring and knob may be drawn, pixels: x, y (top), width, height.
    glm::vec4 zone() const { return {0.0f, 0.0f, screen_.x, std::max(0.0f, screen_.y - inset_)}; }
    /// Starts the stick where the press lands (the ring lifted clear of the bottom strip if need be; the
    /// axes still start at 0 and follow the pointer's moves from the press).
    void press(int pointerId, glm::vec2 pixel);
    void move(int pointerId, glm::vec2 pixel);
    void release(int pointerId);
    bool isHeld() const { return pointer_ >= 0; }
    int pointer() const { return pointer_; }
    glm::vec2 axes() const;
    /// Ring and knob while held; `ring` and `knob` are sprite ids.
    void draw(UiDrawList& ui, int ringSprite, int knobSprite) const;

private:
    float radius() const { return referenceRadius * scale_; }

    int pointer_ = -1;
    glm::vec2 centre_{0.0f};
    glm::vec2 knob_{0.0f};
    glm::vec2 lift_{0.0f}; // the press point minus the ring's centre
    float scale_ = 1.0f;
    glm::vec2 screen_{1280.0f, 720.0f};
    float inset_ = 0.0f;
};

} // namespace bw::render
