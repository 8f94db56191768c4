#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Reflection.h"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace bw::platform {

/// One thing a click does: call `operation` of the first `component` (a registered type name) on
/// `target`, with `argument` as JSON (a value or an array of values; empty for none).
struct ClickBinding {
    Handle<GameObject> target;
    std::string component;
    std::string operation;
    std::string argument;

    static constexpr auto bwFields() {
        return std::make_tuple(
            recordField("target", &ClickBinding::target), recordField("component", &ClickBinding::component),
            recordField("operation", &ClickBinding::operation), recordField("argument", &ClickBinding::argument));
    }
};

/// A pressable screen element. The screen UI presses it when a pointer goes down and up over its
/// UiRect; `Click` then runs the bindings through the reflection registry. Its tint multiplies the
/// colour of the UiImage and UiText on the same object.
class Button final : public Component {
public:
    bool interactable = true;
    glm::vec4 normalColor{1.0f};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::vector<ClickBinding> onClick;

    /// Runs every binding, in order, when interactable and active; a binding whose target, component
    /// or operation is missing is skipped with one log line.
    void Click();

    /// Set by the screen UI while a pointer holds the button down.
    bool isPressed = false;
    glm::vec4 tint() const;
};

} // namespace bw::platform
