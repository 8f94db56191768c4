#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <string>

namespace bw::platform {

/// A camera-facing picture in the world (speech bubbles and their item icons). `sprite` names a
/// built-in picture ("bubble", "circle", ...) or an item icon "icon:<template>", baked from that
/// template's meshes; empty draws a plain rectangle of `color`.
class SpriteRenderer final : public Component {
public:
    std::string sprite;
    glm::vec4 color{1.0f};
    glm::vec2 size{1.0f};          ///< world units
    glm::vec2 pivot{0.5f};         ///< 0,0 bottom-left .. 1,1 top-right
    std::int32_t sortingOrder = 0; ///< higher draws over lower where they overlap
    bool onTop = false;            ///< drawn over the world, never hidden behind it
};

} // namespace bw::platform
