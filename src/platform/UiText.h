#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <string>

namespace bw::platform {

/// Text on screen inside its UiRect. Sizes are canvas units (reference pixels).
class UiText final : public Component {
public:
    std::string text;
    float fontSize = 32.0f;
    glm::vec4 color{1.0f};
    bool bold = true;
    std::int32_t alignment = 1;         ///< 0 left, 1 centre, 2 right
    std::int32_t verticalAlignment = 1; ///< 0 top, 1 middle, 2 bottom
    glm::vec4 outlineColor{0.1f, 0.1f, 0.15f, 1.0f};
    float outlineWidth = 0.0f; ///< fraction of the size; 0 for none
    bool wrap = false;
};

} // namespace bw::platform
