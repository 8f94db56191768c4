#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw::platform {

/// The orthographic camera; its object's transform gives position and rotation (looking along +z).
/// The renderer draws through the enabled camera on the object tagged "MainCamera", or the first one.
class Camera final : public Component {
public:
    float orthographicSize = 15.0f; ///< half the view height, world units
    /// The narrowest view, world units (0: none). In a window narrower than `orthographicSize` shows this
    /// wide (a portrait phone), the view grows until it fits, so a scene laid out across (the world map)
    /// stays whole; wider windows keep `orthographicSize`.
    float minimumWidth = 0.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.55f, 0.75f, 0.9f, 1.0f};
};

} // namespace bw::platform
