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
    /// How much of `orthographicSize` a window shows, by its shape: a 9:16 portrait window shows
    /// `orthographicSize` x `portraitViewScale` as its half height, a 16:9 landscape window x
    /// `landscapeViewScale`, shapes in between (and beyond) blend in log aspect, clamped. The game's zooms
    /// keep working in `orthographicSize`; this only frames them for the window, so a factory camera can
    /// keep the character at a readable size on a phone and on a desktop alike.
    float portraitViewScale = 1.0f;
    float landscapeViewScale = 1.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    glm::vec4 backgroundColor{0.55f, 0.75f, 0.9f, 1.0f};

    /// The half height in world units that a window of `aspect` (width / height) shows.
    float viewHalfHeight(float aspect) const;
};

} // namespace bw::platform
