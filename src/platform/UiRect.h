#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw::platform {

/// The rectangle of a screen UI element, relative to its parent's (or the canvas): anchors in the
/// parent (0,0 bottom-left, 1,1 top-right), the pivot's offset from the anchors and the size beyond
/// them. With equal anchors `sizeDelta` is the size; with stretched anchors it is added to the span.
/// Canvas units, y up. An element without a UiRect fills its parent.
class UiRect final : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f};
    glm::vec2 pivot{0.5f};

    /// This element's rectangle (x, y of the bottom-left corner, width, height) in canvas units, laid
    /// out through every UiRect above it up to the canvas.
    glm::vec4 rectInCanvas() const;
    /// The rectangle of `object` in its canvas: its UiRect's, or its parent's when it has none.
    static glm::vec4 rectOf(const GameObject& object);
    /// Lays a child out inside a parent rectangle.
    glm::vec4 layoutIn(glm::vec4 parent) const;
};

} // namespace bw::platform
