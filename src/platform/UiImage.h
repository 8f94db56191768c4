#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <string>

namespace bw::platform {

/// A picture or a filled panel on screen, covering its UiRect. `sprite` names a built-in picture or an
/// item icon "icon:<template>"; empty fills with `color` (rounded by `cornerRadius`, canvas units).
class UiImage final : public Component {
public:
    std::string sprite;
    glm::vec4 color{1.0f};
    float cornerRadius = 0.0f;
    float borderWidth = 0.0f;
    glm::vec4 borderColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool preserveAspect = false;
    bool raycastTarget = true; ///< catches the pointer: no joystick drag starts on it
};

} // namespace bw::platform
