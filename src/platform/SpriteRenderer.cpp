/*
 * Registers the component's fields under the names by which scene files set them, so renaming one
 * here breaks files that use it.
 */
#include "platform/SpriteRenderer.h"

#include "platform/Reflection.h"

namespace bw::platform {

BW_REGISTER_COMPONENT(SpriteRenderer) {
    r.field("sprite", &SpriteRenderer::sprite);
    r.field("color", &SpriteRenderer::color);
    r.field("size", &SpriteRenderer::size);
    r.field("pivot", &SpriteRenderer::pivot);
    r.field("sortingOrder", &SpriteRenderer::sortingOrder);
    r.field("onTop", &SpriteRenderer::onTop);
}

} // namespace bw::platform
