/*
 * Fits the reference screen to the window, giving a scale factor and a size in canvas units, which
 * are recomputed together on each size report. A changed reference or match field takes effect at
 * the next report.
 */
#include "platform/Canvas.h"

#include "platform/Reflection.h"

#include <algorithm>
#include <cmath>

namespace bw::platform {

void Canvas::setScreenSize(glm::vec2 pixels) {
    // The floor of one pixel keeps the ratios above zero, for the logarithms and the division
    // below.
    screen_ = glm::max(pixels, glm::vec2(1.0f));
    const glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1.0f));
    const glm::vec2 ratio = screen_ / ref;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
        scaleFactor_ = std::min(ratio.x, ratio.y);
        break;
    case ScreenMatchMode::Shrink:
        scaleFactor_ = std::max(ratio.x, ratio.y);
        break;
    default: {
        // Interpolating the logarithms keeps the scale fair when the window is wider or taller than the reference.
        const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
        scaleFactor_ = std::exp2(std::log2(ratio.x) * (1.0f - t) + std::log2(ratio.y) * t);
        break;
    }
    }
    // Under Expand, a 720x1280 window on a 1280x720 reference scales by 0.5625, giving about
    // 1280x2276 units.
    size_ = screen_ / scaleFactor_;
}

BW_REGISTER_COMPONENT(Canvas) {
    r.field("sortOrder", &Canvas::sortOrder);
    r.field("referenceResolution", &Canvas::referenceResolution);
    r.field("screenMatchMode", &Canvas::screenMatchMode);
    r.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

} // namespace bw::platform
