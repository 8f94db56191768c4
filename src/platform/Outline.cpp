/*
 * Exposes the rim's colour and width to reflection by field name.
 */
#include "platform/Outline.h"

#include "platform/Reflection.h"

namespace bw::platform {

BW_REGISTER_COMPONENT(Outline) {
    r.field("color", &Outline::color);
    r.field("width", &Outline::width);
}

} // namespace bw::platform
