#pragma once

#include "platform/Component.h"

namespace bw::platform {

/// The on-screen joystick as the game sees it: a component on the object tagged "Joystick" whose axes,
/// each in [-1, 1], come from the world's input (keys, gamepad, floating touch stick, control channel).
class Joystick final : public Component {
public:
    /// Horizontal axis: -1 left, +1 right.
    float Horizontal();
    /// Vertical axis: -1 down (towards the viewer), +1 up (away from the viewer).
    float Vertical();
    /// Whether a stick, key or pointer is held.
    bool IsHeld();
};

} // namespace bw::platform
