/*
 * Registers the sprite, colour, corner, border, aspect and pointer-catching fields with
 * reflection, so generic code can reach them by the names given here.
 */
#include "platform/UiImage.h"

#include "platform/Reflection.h"

namespace bw::platform {

BW_REGISTER_COMPONENT(UiImage) {
    r.field("sprite", &UiImage::sprite);
    r.field("color", &UiImage::color);
    r.field("cornerRadius", &UiImage::cornerRadius);
    r.field("borderWidth", &UiImage::borderWidth);
    r.field("borderColor", &UiImage::borderColor);
    r.field("preserveAspect", &UiImage::preserveAspect);
    r.field("raycastTarget", &UiImage::raycastTarget);
}

} // namespace bw::platform
