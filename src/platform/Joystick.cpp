/*
 * Reads the world's input afresh on each call, holding both axes to [-1, 1] whatever the source
 * delivers, and registers the three readers under their own names.
 */
#include "platform/Joystick.h"

#include "platform/Reflection.h"
#include "platform/World.h"

#include <algorithm>

namespace bw::platform {

float Joystick::Horizontal() {
    return std::clamp(world().input().joystick.x, -1.0f, 1.0f);
}

float Joystick::Vertical() {
    return std::clamp(world().input().joystick.y, -1.0f, 1.0f);
}

bool Joystick::IsHeld() {
    return world().input().joystickHeld;
}

BW_REGISTER_COMPONENT(Joystick) {
    r.op("Horizontal", &Joystick::Horizontal);
    r.op("Vertical", &Joystick::Vertical);
    r.op("IsHeld", &Joystick::IsHeld);
}

} // namespace bw::platform
