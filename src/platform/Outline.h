#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw::platform {

/// Highlights the object's meshes (and its children's) with a rim; switched off by disabling it.
class Outline final : public Component {
public:
    glm::vec4 color{1.0f};
    float width = 3.0f; ///< pixels
};

} // namespace bw::platform
