/*
 * Turns anchors, pivot and offsets into canvas rectangles by recursing up the parents to a canvas,
 * then laying out each level on the way back.
 */
#include "platform/UiRect.h"

#include "platform/Canvas.h"
#include "platform/GameObject.h"
#include "platform/Reflection.h"

namespace bw::platform {

glm::vec4 UiRect::layoutIn(glm::vec4 parent) const {
    // With the default fields in a 1280 by 720 parent, both anchors land on (640, 360), the size
    // is 100 by 100 and the corner is (590, 310).
    const glm::vec2 origin(parent.x, parent.y), span(parent.z, parent.w);
    const glm::vec2 a0 = origin + anchorMin * span, a1 = origin + anchorMax * span;
    const glm::vec2 size = (a1 - a0) + sizeDelta;
    const glm::vec2 pivotAt = glm::mix(a0, a1, pivot) + anchoredPosition;
    const glm::vec2 corner = pivotAt - pivot * size;
    return {corner, size};
}

glm::vec4 UiRect::rectOf(const GameObject& object) {
    const UiRect* own = object.getComponent<UiRect>();
    const Canvas* canvas = object.getComponent<Canvas>();
    // A canvas is the whole screen, whatever rectangle its object carries.
    if (canvas != nullptr) return {0.0f, 0.0f, canvas->size()};
    const Transform* parent = object.transform().parent();
    // A chain that ends without a canvas is laid out in a fixed 1280 by 720 area.
    const glm::vec4 parentRect =
        parent != nullptr ? rectOf(parent->gameObject()) : glm::vec4(0.0f, 0.0f, 1280.0f, 720.0f);
    return own != nullptr ? own->layoutIn(parentRect) : parentRect;
}

glm::vec4 UiRect::rectInCanvas() const {
    return rectOf(gameObject());
}

BW_REGISTER_COMPONENT(UiRect) {
    r.field("anchorMin", &UiRect::anchorMin);
    r.field("anchorMax", &UiRect::anchorMax);
    r.field("anchoredPosition", &UiRect::anchoredPosition);
    r.field("sizeDelta", &UiRect::sizeDelta);
    r.field("pivot", &UiRect::pivot);
}

} // namespace bw::platform
