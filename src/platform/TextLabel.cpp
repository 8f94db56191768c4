/*
 * Registers the world label's text, colour, size, alignment, outline and draw-order fields with
 * reflection, each under the string name given here; the class holds data and no behaviour.
 */
#include "platform/TextLabel.h"

#include "platform/Reflection.h"

namespace bw::platform {

BW_REGISTER_COMPONENT(TextLabel) {
    r.field("text", &TextLabel::text);
    r.field("color", &TextLabel::color);
    r.field("fontSize", &TextLabel::fontSize);
    r.field("bold", &TextLabel::bold);
    r.field("alignment", &TextLabel::alignment);
    r.field("outlineColor", &TextLabel::outlineColor);
    r.field("outlineWidth", &TextLabel::outlineWidth);
    r.field("sortingOrder", &TextLabel::sortingOrder);
    r.field("onTop", &TextLabel::onTop);
}

} // namespace bw::platform
