/*
 * Scrolls a content rectangle and keeps it over its viewport. scrollBy shifts the anchored
 * position on the enabled axes, then clampContent compares both rectangles and adds the correction
 * still needed. Both do nothing without a content object that has a UiRect.
 */
#include "platform/ScrollView.h"

#include "platform/GameObject.h"
#include "platform/Reflection.h"
#include "platform/UiRect.h"

#include <algorithm>

namespace bw::platform {

void ScrollView::scrollBy(glm::vec2 delta) {
    GameObject* c = content.get();
    UiRect* rect = c != nullptr ? c->getComponent<UiRect>() : nullptr;
    if (rect == nullptr) return;
    if (horizontal) rect->anchoredPosition.x += delta.x;
    if (vertical) rect->anchoredPosition.y += delta.y;
    clampContent();
}

void ScrollView::clampContent() {
    GameObject* c = content.get();
    UiRect* rect = c != nullptr ? c->getComponent<UiRect>() : nullptr;
    if (rect == nullptr) return;
    const glm::vec4 view = UiRect::rectOf(gameObject());
    const glm::vec4 inner = rect->rectInCanvas();
    for (int axis = 0; axis < 2; ++axis) {
        if ((axis == 0 && !horizontal) || (axis == 1 && !vertical)) continue;
        const float viewMin = view[axis], viewMax = view[axis] + view[axis + 2];
        const float lo = inner[axis], hi = inner[axis] + inner[axis + 2];
        // Content smaller than the view rests at the start; larger content may not uncover either edge.
        float shift = 0.0f;
        // Take a view from 0 to 100 and content 300 wide. At 20 to 320 it uncovers the start and
        // shifts by -20; at -250 to 50 it uncovers the end and shifts by 50.
        if (hi - lo <= viewMax - viewMin)
            shift = viewMin - lo;
        else if (lo > viewMin)
            shift = viewMin - lo;
        else if (hi < viewMax)
            shift = viewMax - hi;
        rect->anchoredPosition[axis] += shift;
    }
}

BW_REGISTER_COMPONENT(ScrollView) {
    r.field("content", &ScrollView::content);
    r.field("horizontal", &ScrollView::horizontal);
    r.field("vertical", &ScrollView::vertical);
}

} // namespace bw::platform
