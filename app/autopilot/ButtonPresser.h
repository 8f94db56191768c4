#pragma once

#include "app/autopilot/AutopilotContext.h"

#ifdef BW_HAS_RENDER
#include "render/UiDrawList.h"
#include "render/UiLayer.h"
#endif

#include <glm/glm.hpp>

#include <vector>

namespace bw::platform {
class Button;
}

namespace bw::app {

class AutopilotLog;

// Presses the screen buttons that move the game on, as a finger would: the screen UI laid out at the
// window's size, a pointer down and up at the button's pixel centre; a button something else covers is
// logged once and left alone. At an open upgrade menu or equipment panel it presses what the spending family
// wants bought. Without the renderer it presses nothing.
class ButtonPresser {
public:
    ButtonPresser(platform::World& world, glm::ivec2 screen, AutopilotLog& log)
        : world_(world), screen_(screen), log_(log) {}

    // At most one press per half real second; a press may load a scene or destroy buttons, so nothing more
    // of this frame should rely on the scene as it was. Leaving the upgrade menu or the equipment panel
    // drops the goal held and leaves those spots alone a while (they open once per visit).
    void press(AutopilotContext& context);
    long long presses() const { return presses_; }

private:
    platform::World& world_;
    glm::ivec2 screen_;
    AutopilotLog& log_;
    double lastPress_ = -1e9;
    double lastBoost_ = -1e9; // real time of the last boost taken (or tried: a video may fail)
    std::vector<platform::Handle<platform::Button>> coveredNoted_; // logged once each
    long long presses_ = 0;
#ifdef BW_HAS_RENDER
    render::UiLayer ui_;
    render::UiDrawList drawList_;
#endif
};

} // namespace bw::app
