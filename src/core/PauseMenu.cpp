/*
 * Decides what the back action does in a factory and runs the pause panel. Back finds the game
 * flow, lets closeTopPanel try the panels in a fixed order, and pauses only when none of them used
 * up the action. Pause and Resume change the panel and the time scale together, 0 while paused and
 * 1 after. The settings calls are passed on to the game flow, which shares the settings panel
 * handed over in awake.
 */
#include "core/PauseMenu.h"

#include "core/BonusControl.h"
#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "map/MapControl.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/Player.h"

namespace bw {

using platform::GameObject;

namespace {

// A panel under a hidden parent counts as closed, and so does one that is missing.
bool isOpen(const GameManager::ObjectRef& panel) {
    const GameObject* go = panel.get();
    return go != nullptr && go->activeInHierarchy();
}

// Whether the map panel is open and still showing its row: once a factory's button is pressed, its
// background is hidden and the character walks out, which nothing should interrupt.
bool mapShowsItsRow(const GameObject& panel) {
    const MapControl* map = panel.getComponentInChildren<MapControl>(true);
    // Without a map component or a background there is no sign that the walk has begun, so the map
    // may be closed.
    if (map == nullptr) return true;
    const GameObject* background = map->BGPanel.get();
    return background == nullptr || background->activeInHierarchy();
}

} // namespace

// Searched for on each call, so no stale pointer is kept; null when the tagged object or its
// component is missing.
GameManager* PauseMenu::gameFlow() const {
    GameObject* go = world().findWithTag(tags::GameManager);
    return go != nullptr ? go->getComponent<GameManager>() : nullptr;
}

void PauseMenu::awake() {
    GameManager* flow = gameFlow();
    if (flow != nullptr && !flow->SettingPanel.exists()) flow->SettingPanel = SettingPanel;
}

void PauseMenu::ShowSettings() {
    if (GameManager* flow = gameFlow()) flow->ShowSetting();
}

void PauseMenu::HideSettings() {
    if (GameManager* flow = gameFlow()) flow->HideSetting();
}

bool PauseMenu::isPaused() const {
    return isOpen(PausePanel);
}

// True means the back action is used up, even where no panel was closed; Back then does not pause.
bool PauseMenu::closeTopPanel(GameManager& flow) {
    // The settings panel can sit over the pause panel, so it goes first; the pause panel last.
    if (isOpen(flow.SettingPanel)) {
        flow.HideSetting();
        return true;
    }
    if (isOpen(flow.MapPanel)) {
        // While the character walks out the map stays open, yet true is returned, so the action
        // can neither cut the walk short nor open the pause panel over it.
        if (mapShowsItsRow(*flow.MapPanel)) flow.HideMap();
        return true;
    }
    if (isOpen(flow.BonusPanel)) {
        if (BonusControl* bonus = flow.BonusPanel->getComponentInChildren<BonusControl>(true)) bonus->SkipRV();
        return true;
    }
    // Pairs a panel with the method that closes it. Table order settles which goes first: with the
    // upgrade and VIP panels both open, one back action closes the upgrade panel and the next the
    // VIP panel.
    struct Offer {
        const GameManager::ObjectRef& panel;
        void (GameManager::*close)();
    };
    const Offer offers[] = {
        {flow.UpgradePanel, &GameManager::CloseUpgradeMenu},     {flow.VIPPanel, &GameManager::BtnSkipVip},
        {flow.RVMoneyPanel, &GameManager::BtnSkipRVMoney},       {flow.MachinesSpeedUpPanel, &GameManager::BtnSkipMSU},
        {flow.EquipmentPanel, &GameManager::CloseEquipmentMenu},
    };
    for (const Offer& offer : offers) {
        if (!isOpen(offer.panel)) continue;
        (flow.*offer.close)();
        return true;
    }
    if (isOpen(PausePanel)) {
        Resume();
        return true;
    }
    // The win's panels lead on by themselves; the back action waits for the bonus panel.
    return isOpen(flow.WinPanel) || isOpen(flow.WellDonePanel);
}

void PauseMenu::Back() {
    GameManager* flow = gameFlow();
    if (flow != nullptr && closeTopPanel(*flow)) return;
    // closeTopPanel needs a game flow, so without one the pause panel is checked here; otherwise a
    // second back action would pause again instead of resuming.
    if (flow == nullptr && isOpen(PausePanel)) {
        Resume();
        return;
    }
    Pause();
}

void PauseMenu::Pause() {
    GameManager* flow = gameFlow();
    if (flow != nullptr && flow->isWin) return;
    if (GameObject* player = world().findWithTag(tags::Player)) {
        // Only a player whose game has not started blocks the pause; a missing player or
        // controller does not.
        if (const Player* controller = player->getComponent<Player>();
            controller != nullptr && !controller->isGameStart)
            return;
    }
    GameObject* panel = PausePanel.get();
    // Leaves before time is stopped: without a panel the game would freeze with no button to
    // resume it.
    if (panel == nullptr) return;
    panel->setActive(true);
    time().setTimeScale(0.0f);
}

void PauseMenu::Resume() {
    if (GameObject* panel = PausePanel.get()) panel->setActive(false);
    // Runs even when the panel is gone, so time cannot stay stopped for want of a panel.
    time().setTimeScale(1.0f);
}

void PauseMenu::OpenSettings() {
    GameManager* flow = gameFlow();
    // Checked before the pause panel is hidden, so a missing settings panel leaves the player
    // where they were.
    if (flow == nullptr || flow->SettingPanel.get() == nullptr) return;
    if (GameObject* panel = PausePanel.get()) panel->setActive(false);
    flow->SettingPanel->setActive(true);
    // Set here as well, so the game also halts when the settings are opened without a pause
    // before.
    time().setTimeScale(0.0f);
}

void PauseMenu::Quit() {
    world().quitRequested = true;
}

BW_REGISTER_COMPONENT(PauseMenu) {
    r.field("PausePanel", &PauseMenu::PausePanel);
    r.field("SettingPanel", &PauseMenu::SettingPanel);
    r.op("Back", &PauseMenu::Back);
    r.op("Pause", &PauseMenu::Pause);
    r.op("Resume", &PauseMenu::Resume);
    r.op("OpenSettings", &PauseMenu::OpenSettings);
    r.op("Quit", &PauseMenu::Quit);
    r.op("ShowSettings", &PauseMenu::ShowSettings);
    r.op("HideSettings", &PauseMenu::HideSettings);
}

} // namespace bw
