/*
 * Registers the text, font, colour, alignment, outline and wrapping fields with reflection; the
 * names given here are the keys by which generic code finds the members.
 */
#include "platform/UiText.h"

#include "platform/Reflection.h"

namespace bw::platform {

BW_REGISTER_COMPONENT(UiText) {
    r.field("text", &UiText::text);
    r.field("fontSize", &UiText::fontSize);
    r.field("color", &UiText::color);
    r.field("bold", &UiText::bold);
    r.field("alignment", &UiText::alignment);
    r.field("verticalAlignment", &UiText::verticalAlignment);
    r.field("outlineColor", &UiText::outlineColor);
    r.field("outlineWidth", &UiText::outlineWidth);
    r.field("wrap", &UiText::wrap);
}

} // namespace bw::platform
