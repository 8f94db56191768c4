#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw {

// The settings panel's display rows on a desktop: full screen and the frame counter. Each toggle stores
// its choice at once in the preferences store ("fullScreen", "showFps", 1 = on), which the windowed
// program follows from the next frame (F11 flips the same key); the rows' labels read ON or OFF.
class DisplaySetting final : public platform::Component {
public:
    static constexpr const char* fullScreenKey = "fullScreen";
    static constexpr const char* showFpsKey = "showFps";

    platform::Handle<platform::GameObject> FullScreenText, FpsText; // scene settings: the ON / OFF labels

    void FullScreenToggle();
    void FpsToggle();

    void start() override;
    void update() override;

private:
    void toggle(const char* key);
    void showStates();
};

} // namespace bw
