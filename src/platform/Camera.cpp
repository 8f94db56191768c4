/*
 * Turns a window's aspect ratio into the half height the view shows, blending two scales by shape,
 * and registers the camera's fields for reflection.
 */
#include "platform/Camera.h"

#include "platform/Reflection.h"

#include <algorithm>
#include <cmath>

namespace bw::platform {

float Camera::viewHalfHeight(float aspect) const {
    aspect = std::max(aspect, 1e-3f);
    const float portrait = std::log(9.0f / 16.0f), landscape = std::log(16.0f / 9.0f);
    // Log aspect puts a square window halfway: log 1 is 0, midway between the ends, so t is 0.5.
    const float t = std::clamp((std::log(aspect) - portrait) / (landscape - portrait), 0.0f, 1.0f);
    const float scale = portraitViewScale + (landscapeViewScale - portraitViewScale) * t;
    // Half width is half height times aspect: a minimumWidth of 20 at aspect 0.5 needs a half
    // height of 20.
    return std::max(orthographicSize * scale, minimumWidth * 0.5f / aspect);
}

BW_REGISTER_COMPONENT(Camera) {
    r.field("orthographicSize", &Camera::orthographicSize);
    r.field("minimumWidth", &Camera::minimumWidth);
    r.field("portraitViewScale", &Camera::portraitViewScale);
    r.field("landscapeViewScale", &Camera::landscapeViewScale);
    r.field("nearClipPlane", &Camera::nearClipPlane);
    r.field("farClipPlane", &Camera::farClipPlane);
    r.field("backgroundColor", &Camera::backgroundColor);
}

} // namespace bw::platform
