#include "platform/Camera.h"

#include "platform/Reflection.h"

namespace bw::platform {

BW_REGISTER_COMPONENT(Camera) {
    r.field("orthographicSize", &Camera::orthographicSize);
    r.field("minimumWidth", &Camera::minimumWidth);
    r.field("nearClipPlane", &Camera::nearClipPlane);
    r.field("farClipPlane", &Camera::farClipPlane);
    r.field("backgroundColor", &Camera::backgroundColor);
}

} // namespace bw::platform
