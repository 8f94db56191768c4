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
    void setScreenSize(float width, float height) { scale_ = std::min(width, height) / 720.0f; }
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
    float scale_ = 1.0f;
};

} // namespace bw::render
