#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

#include <string>

namespace bw {

// The settings panel: two toggle buttons that switch sound and vibration, store the choice at once in the
// save data and the preferences store, and show an on or off picture. Talks to the save data, the sound
// manager and the haptics service. Field names are part of the scene format; keep them.
class GameSetting final : public platform::Component {
public:
    platform::Handle<platform::GameObject> SoundButton; // screen buttons whose picture shows the state
    platform::Handle<platform::GameObject> VibrationButton;
    std::string SoundOnSprite; // sprite names
    std::string SoundOffSprite;
    std::string VibrationOnSprite;
    std::string VibrationOffSprite;

    void SoundBtnToggle();
    void VibrationBtnToggle();

    void start() override;
};

} // namespace bw
