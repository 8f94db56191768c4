#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw {

class GameManager;

// The back action of a factory (Escape on a keyboard, the phone's back button) and the pause panel it
// opens. `Back` closes the topmost open panel the way its own close or skip button would (settings,
// map, bonus, the offer menus, the pause panel itself); with no panel open and the player free to
// steer, it opens `PausePanel` with the time scale at 0. The pause panel offers resume, the settings
// panel and quit (which ends the program the way the window's close button does). Sits beside the game
// flow's canvas; the game flow is the object tagged "GameManager".
class PauseMenu final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    ObjectRef PausePanel;   // scene setting: the pause panel, hidden until opened
    ObjectRef SettingPanel; // scene setting: the settings panel; handed to the game flow when it names none

    void Back();
    void Pause();
    void Resume();
    void OpenSettings();
    /// The settings button and the settings panel's close button (the game flow's ShowSetting and
    /// HideSetting, which a canvas template cannot name directly).
    void ShowSettings();
    void HideSettings();
    void Quit();
    /// True while the pause panel is open.
    bool isPaused() const;

    void awake() override;

private:
    GameManager* gameFlow() const;
    // Closes the topmost open panel of the game flow; false when none is open.
    bool closeTopPanel(GameManager& flow);
};

} // namespace bw
