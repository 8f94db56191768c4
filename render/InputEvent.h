#pragma once

#include <cstdint>

namespace bw::render {

// Keys the game and the debug tools react to; anything else arrives as `Key::Other` with the raw
// SDL key code kept in `InputEvent::rawKey`.
enum class Key {
    Other,
    W,
    A,
    S,
    D,
    Up,
    Down,
    Left,
    Right,
    Space,
    Enter,
    Escape,
    Backspace,
    Tab,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
};

// Gamepad controls, named after their position on an Xbox-style pad.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight };
enum class GamepadButton {
    A,
    B,
    X,
    Y,
    Back,
    Start,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Other
};

enum class InputEventType {
    PointerDown,
    PointerMove,
    PointerUp,
    KeyDown,
    KeyUp,
    GamepadAxisMotion,
    GamepadButtonDown,
    GamepadButtonUp,
    GamepadConnected,
    GamepadDisconnected,
    FocusGained,
    FocusLost,
    Minimised,
    Restored,
    Resized,
    CloseRequested,
};

// One window or device event, already stripped of SDL types.
// Pointer positions are in drawable pixels, origin top-left, y down; mouse and touch both arrive as
// pointers (the mouse is pointer 0, fingers are 1 and up). Mouse events SDL synthesises from touch
// are dropped, so a finger never counts twice.
struct InputEvent {
    InputEventType type = InputEventType::PointerMove;
    int pointerId = 0;
    float x = 0.0f; // pixels
    float y = 0.0f; // pixels
    bool isTouch = false;
    bool isPointerHeld = false; // for PointerMove: a button or finger is down
    Key key = Key::Other;
    std::int32_t rawKey = 0; // SDL key code
    bool isRepeat = false;   // key auto-repeat
    GamepadAxis axis = GamepadAxis::LeftX;
    float axisValue = 0.0f; // [-1, 1]; triggers [0, 1]
    GamepadButton button = GamepadButton::Other;
    int width = 0; // Resized: new drawable size in pixels
    int height = 0;
};

} // namespace bw::render
