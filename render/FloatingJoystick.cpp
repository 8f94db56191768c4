/*
 * Follows one pointer from press to release and turns its offset from a ring centre into stick
 * axes. The press fixes the centre and the grip offset, each move places the knob from them, and
 * drawing and axes read the result, giving nothing and zero while no pointer is held.
 */
#include "render/FloatingJoystick.h"

namespace bw::render {

void FloatingJoystick::press(int pointerId, glm::vec2 pixel) {
    if (pointer_ >= 0) return;
    const glm::vec4 z = zone();
    if (pixel.y >= z.y + z.w) return;
    pointer_ = pointerId;
    centre_ = pixel;
    // Near the zone's bottom the ring sits above the finger: with the zone ending at 700 and
    // radius 90, a press at 680 centres it at 610 and lift_ keeps the 70, which move subtracts so
    // the knob starts centred.
    centre_.y = std::min(centre_.y, z.y + z.w - radius());
    lift_ = pixel - centre_;
    knob_ = centre_;
}

void FloatingJoystick::move(int pointerId, glm::vec2 pixel) {
    if (pointerId != pointer_) return;
    const glm::vec2 d = pixel - lift_ - centre_;
    const float len = glm::length(d);
    knob_ = len > radius() ? centre_ + d * (radius() / len) : centre_ + d;
}

void FloatingJoystick::release(int pointerId) {
    if (pointerId != pointer_) return;
    pointer_ = -1;
    knob_ = centre_;
}

glm::vec2 FloatingJoystick::axes() const {
    if (pointer_ < 0) return glm::vec2(0.0f);
    const glm::vec2 d = (knob_ - centre_) / radius();
    // Screen y runs down; the stick's vertical axis runs up.
    return glm::clamp(glm::vec2(d.x, -d.y), glm::vec2(-1.0f), glm::vec2(1.0f));
}

void FloatingJoystick::draw(UiDrawList& ui, int ringSprite, int knobSprite) const {
    if (pointer_ < 0) return;
    const float r = radius(), k = r * 0.45f;
    ui.image({centre_.x - r, centre_.y - r, 2.0f * r, 2.0f * r}, ImageRef::sprite(ringSprite),
             glm::vec4(1.0f, 1.0f, 1.0f, 0.9f));
    ui.image({knob_.x - k, knob_.y - k, 2.0f * k, 2.0f * k}, ImageRef::sprite(knobSprite));
}

} // namespace bw::render
