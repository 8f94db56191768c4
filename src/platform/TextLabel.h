#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <string>

namespace bw::platform {

/// Text in the world, facing the camera (bubble counts, floating "SPEED UP"). Sizes are world units.
class TextLabel final : public Component {
public:
    std::string text;
    glm::vec4 color{1.0f};
    float fontSize = 0.6f; ///< line height, world units
    bool bold = true;
    std::int32_t alignment = 1; ///< 0 left, 1 centre, 2 right of the object's position
    glm::vec4 outlineColor{0.1f, 0.1f, 0.15f, 1.0f};
    float outlineWidth = 0.1f; ///< fraction of the size; 0 for none
    std::int32_t sortingOrder = 0;
    bool onTop = false;
};

} // namespace bw::platform
