#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

namespace bw::platform {

/// A window onto a wider row of UI (the factory map's buttons): its UiRect is the viewport, which clips
/// its children; dragging inside moves `content`'s anchored position, kept so that the content never
/// leaves a gap at either end. Horizontal by default.
class ScrollView final : public Component {
public:
    Handle<GameObject> content;
    bool horizontal = true;
    bool vertical = false;

    /// Moves the content by `delta` canvas units along the enabled axes, clamped to its extent.
    void scrollBy(glm::vec2 delta);
    /// Keeps the content inside the viewport after a resize or a direct move.
    void clampContent();
};

} // namespace bw::platform
