#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

namespace bw {

// Frames the map scene's camera for the window's shape. The lands are laid out across, as a landscape
// screen shows them; a portrait window would see them as a strip in a sea of empty water, so there the
// camera turns a quarter about the map's centre (the map's long side runs down the screen) and looks
// down more steeply, which fills the height. The window's shape comes from the canvas the renderer
// sizes each frame; without a window (headless) the scene's own framing stays.
class MapFraming final : public platform::Component {
public:
    // Scene settings.
    glm::vec3 centre{0.0f, 0.0f, 0.2f}; // the point of the map the camera keeps mid-picture
    float portraitYaw = -90.0f;         // degrees about the vertical
    float portraitPitch = 66.0f;        // degrees down from the horizon
    float portraitMinimumWidth = 42.0f; // world units across a portrait window

    // Run-time state.
    bool isPortrait = false;

    void start() override;
    void lateUpdate() override;

private:
    void frame(bool portrait);
    glm::vec3 landscapePosition_{0.0f};
    glm::vec3 landscapeEuler_{0.0f};
    float landscapeMinimumWidth_ = 0.0f;
};

} // namespace bw
