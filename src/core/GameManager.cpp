/*
 * Opens and closes a factory scene's panels and carries the player from the win to the map scene.
 * Panels that interrupt play set the time scale to 0 and their close methods set it back to 1, so
 * each opening needs a matching close. A win is stored first, then delayed calls bring up the
 * bonus panel, whose finish methods load the map. Offer panels ask the ads manager for a video;
 * the reward arrives through separate "Completed" methods, which pass it to the object in the
 * scene and then close the panel.
 */
#include "core/GameManager.h"

#include "ads/AdsManager.h"
#include "ads/RVMoney.h"
#include "ads/TimedMehanicManager.h"
#include "core/DataManager.h"
#include "core/WinControl.h"
#include "helpers/EngineerAI.h"
#include "map/MapControl.h"
#include "platform/ParticleEffect.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/EquipmentControl.h"
#include "player/EquipmentMenu.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"
#include "sales/BuyerZone.h"
#include "upgrades/UpgradeMenu.h"

namespace bw {

using platform::GameObject;

namespace {
constexpr int tutorialBuildIndex = 1;
constexpr int mapSceneBuildIndex = 11;
constexpr int mapTipBuildIndex = 3;
constexpr float mapTipDelaySeconds = 120.0f;
// Shared by StopTipEffect's delay and the button's pulse, which are timed separately; one constant
// keeps them ending at about the same time.
constexpr float mapTipSeconds = 30.0f;

void setActive(const GameManager::ObjectRef& ref, bool active) {
    if (GameObject* go = ref.get()) go->setActive(active);
}
} // namespace

// The player is looked up once here; playerMaySteer and playWinEffect both cope with finding none.
void GameManager::start() {
    player = world().findWithTag(tags::Player);
    CheckMapTip();
}

// A missing player or Player component counts as yes, so that such a scene can still open its map
// and settings.
bool GameManager::playerMaySteer() const {
    GameObject* p = player.get();
    if (p == nullptr) return true;
    const Player* controller = p->getComponent<Player>();
    return controller == nullptr || controller->isGameStart;
}

// The game is paused even when the handle is empty, so a panel that may be unset has to be checked
// by the caller, as ShowEquipmentMenu does.
void GameManager::openWithPause(const ObjectRef& panel) {
    setActive(panel, true);
    time().setTimeScale(0.0f);
}

// The scale goes to 1 whatever it was before the pause, and open panels are not counted: the first
// close resumes play.
void GameManager::closeWithResume(const ObjectRef& panel) {
    setActive(panel, false);
    time().setTimeScale(1.0f);
}

void GameManager::GameStart() {
    setActive(PreGamePanel, false);
    setActive(InGamePanel, true);
}

void GameManager::GameOver() {
    // A win is final: a game over reported after it is ignored, as is a second one.
    if (isGameOver || isWin) return;
    isGameOver = true;
    setActive(GameoverPanel, true);
}

void GameManager::RestartGame() {
    world().loadScene(world().activeSceneBuildIndex());
}

void GameManager::playWinEffect() {
    GameObject* effect = WinEffect.get();
    if (effect == nullptr) return;
    if (GameObject* p = player.get()) {
        const glm::vec3 pos = p->transform().position();
        // Height 8 is absolute and 3 units are added along z: a player at (2, 0, 5) puts the
        // effect at (2, 8, 8). Without a player it plays where the scene placed it.
        effect->transform().setPosition({pos.x, 8.0f, pos.z + 3.0f});
    }
    effect->setActive(true);
    if (auto* particles = effect->getComponent<platform::ParticleEffect>()) particles->Play();
}

// Runs once per scene, guarded by isWin. Progress is recorded before any panel is scheduled, so it
// does not depend on the player getting through the bonus panel. WinPanel is not opened here; that
// is CallWinPanel's part.
void GameManager::Win() {
    if (isWin) return;
    isWin = true;
    const int n = world().activeSceneBuildIndex();
    if (platform::PrefsStore* prefs = world().services().prefs) {
        const std::string key = "unlock_" + std::to_string(n);
        // A key that already exists keeps its value, so winning a factory again does not overwrite
        // what is stored for it.
        if (!prefs->hasKey(key)) prefs->setInt(key, 1);
    }
    if (DataManager* data = DataManager::instance.get()) data->PassedLv(n);
    playWinEffect();
    // The tutorial fills the three seconds before the bonus panel with its own message, taken down
    // after the same delay.
    if (n == tutorialBuildIndex) {
        setActive(WellDonePanel, true);
        invoke("HideWellDone", 3.0f);
    }
    invoke("ShowBonusPanel", 3.0f);
}

// Shows the win panel without touching isWin or the stored progress, which belong to Win.
void GameManager::CallWinPanel() {
    setActive(WinPanel, true);
    const int n = world().activeSceneBuildIndex();
    // Flags count from 0 and build indices from 1: factory 1 shows flag 0 and factory 9 shows flag
    // 8. Factory 10 shows the panel without a flag.
    if (n <= 9) {
        if (GameObject* panel = WinPanel.get()) {
            if (WinControl* flags = panel->getComponentInChildren<WinControl>(true)) flags->ShowFlag(n - 1);
        }
    }
    playWinEffect();
    // The ad check is due one second after the bonus panel replaces the win panel, at 5 s against
    // 4 s; the tutorial has none.
    if (n != tutorialBuildIndex) invoke("ShowISCompetedLevel", 5.0f);
    invoke("ShowBonusPanel", 4.0f);
}

void GameManager::HideWellDone() {
    setActive(WellDonePanel, false);
}

// Reached from Win as well as CallWinPanel; after Win alone the win panel was not opened by it,
// and hiding it again changes nothing.
void GameManager::ShowBonusPanel() {
    setActive(WinPanel, false);
    setActive(BonusPanel, true);
}

// The ad check has to come before NextLevel, which asks for this scene to be replaced. The
// tutorial is spared it here too.
void GameManager::BonusFinish() {
    if (world().activeSceneBuildIndex() != tutorialBuildIndex) ShowISCompetedLevel();
    NextLevel();
}

// Leaves for the map without the ad check that BonusFinish makes.
void GameManager::BonusFinishWithRV() {
    NextLevel();
}

void GameManager::ShowISCompetedLevel() {
    if (AdsManager* ads = AdsManager::instance.get()) ads->CheckIfShowISInterval();
}

// Goes to the map scene from whichever factory is active, not to the following build index.
void GameManager::NextLevel() {
    world().loadScene(mapSceneBuildIndex);
}

// Ignored while the player may not steer, so the map cannot pause the entrance or the exit.
void GameManager::ShowMap() {
    if (!playerMaySteer()) return;
    openWithPause(MapPanel);
    // While the tip is running, opening the map also starts the effect on its first button,
    // carrying the hint on from the map button.
    if (withTip) {
        if (GameObject* panel = MapPanel.get()) {
            if (MapControl* map = panel->getComponentInChildren<MapControl>(true)) map->FirstButtonEffect();
        }
    }
}

void GameManager::HideMap() {
    closeWithResume(MapPanel);
}

// Swaps the win panel for the map without pausing and without asking whether the player may steer.
void GameManager::ShowMapWithEffect() {
    setActive(WinPanel, false);
    setActive(MapPanel, true);
}

// The tip belongs to build index 3 and is due until "maptip" is stored. StartMapTip stores it only
// when the tip appears, so the two-minute wait alone does not use it up. Without a preferences
// store the tip is scheduled on each start.
void GameManager::CheckMapTip() {
    if (world().activeSceneBuildIndex() != mapTipBuildIndex) return;
    platform::PrefsStore* prefs = world().services().prefs;
    if (prefs != nullptr && prefs->hasKey("maptip")) return;
    invoke("StartMapTip", mapTipDelaySeconds);
}

void GameManager::StartMapTip() {
    if (platform::PrefsStore* prefs = world().services().prefs) {
        prefs->setInt("maptip", 1);
        prefs->setInt("fakemoney", 1);
    }
    StartTipEffect();
}

// StopTipEffect ends the hint and clears withTip but does not stop the routine, which watches its
// own clock.
void GameManager::StartTipEffect() {
    withTip = true;
    setActive(MapTip, true);
    startRoutine(pulseMapButton());
    invoke("StopTipEffect", mapTipSeconds);
}

void GameManager::StopTipEffect() {
    setActive(MapTip, false);
    withTip = false;
}

// Grows the map button from 0.9 to 1.1 and back over a second each way, for 30 s, then rests at 1.
platform::Routine GameManager::pulseMapButton() {
    const double began = time().time();
    while (true) {
        for (int half = 0; half < 2; ++half) {
            float t = 0.0f;
            while (t <= 1.0f) {
                if (GameObject* button = MapButton.get()) {
                    // At t = 0.5 both halves give 1.0; the first ends at 1.1, where the second
                    // begins, so the scale has no jump.
                    const float s = half == 0 ? 0.9f + 0.2f * t : 1.1f - 0.2f * t;
                    button->transform().setLocalScale(glm::vec3(s));
                }
                t += time().deltaTime();
                // Gives the frame back after each step; without it the loop would run through the
                // whole pulse at once.
                co_await platform::endOfFrame();
            }
        }
        // Tested only after a full grow and shrink, so the pulse can run past 30 s by up to one
        // cycle. It leaves the button near 0.9, hence the reset below.
        if (time().time() - began >= mapTipSeconds) break;
    }
    if (GameObject* button = MapButton.get()) button->transform().setLocalScale(glm::vec3(1.0f));
}

void GameManager::ShowSetting() {
    if (!playerMaySteer()) return;
    openWithPause(SettingPanel);
}

void GameManager::HideSetting() {
    closeWithResume(SettingPanel);
}

void GameManager::ShowParachuteButton() {
    setActive(ParachuteButton, true);
}

void GameManager::HideParachuteButton() {
    setActive(ParachuteButton, false);
}

// Turns the camera to the scene's TimedMehanicManager; with none in the scene, or no such camera,
// the press does nothing.
void GameManager::ParachuteButtonPressed() {
    if (!playerMaySteer()) return;
    const TimedMehanicManager* spot = world().findObjectOfType<TimedMehanicManager>();
    if (spot == nullptr) return;
    if (auto* camera = world().findObjectOfType<MultipleTargetsCamera>()) camera->TempZoomTo(&spot->gameObject(), 0.0f);
}

// The items' status is refreshed on each opening, since it may have changed while the panel was
// closed. CloseUpgradeMenu undoes the pause.
void GameManager::ShowUpgradeMenu() {
    setActive(UpgradePanel, true);
    if (GameObject* panel = UpgradePanel.get()) {
        if (UpgradeMenu* menu = panel->getComponentInChildren<UpgradeMenu>(true)) menu->CheckMenuItemStatus();
    }
    time().setTimeScale(0.0f);
}

void GameManager::CloseUpgradeMenu() {
    closeWithResume(UpgradePanel);
}

void GameManager::ShowVIPMenu() {
    openWithPause(VIPPanel);
}

void GameManager::CloseVIPMenu() {
    closeWithResume(VIPPanel);
}

void GameManager::BtnSkipVip() {
    if (auto* zone = world().findObjectOfType<BuyerZone>()) zone->SkipVIP();
    CloseVIPMenu();
}

// Unlike BtnSkipVip, this does not close the panel itself; CloseVIPMenu is a separate call.
void GameManager::BtnTakeVip() {
    if (auto* zone = world().findObjectOfType<BuyerZone>()) zone->TakeVIP();
}

void GameManager::ShowRvMoneyMenu() {
    openWithPause(RVMoneyPanel);
}

void GameManager::BtnSkipRVMoney() {
    if (auto* spot = world().findObjectOfType<RVMoney>()) spot->Skip();
    CloseRVMenu();
}

// With no manager or no video ready the press is dropped: the panel stays open and the game
// paused, so the player can try again or skip. No reward is given here.
void GameManager::showRewardedVideo(RVType type) {
    AdsManager* ads = AdsManager::instance.get();
    if (ads == nullptr || !ads->IfRVReady()) return;
    ads->ShowRV(type);
}

void GameManager::BtnTakeRVMoney() {
    showRewardedVideo(RVType::RVMoney);
}

// The panel closes even if the RVMoney object is gone, otherwise the game would stay paused.
// RVMSUCompleted and RVEqupidCompleted follow the same order.
void GameManager::RVMoneyCompleted() {
    if (auto* spot = world().findObjectOfType<RVMoney>()) spot->RVMoneyCompleted();
    CloseRVMenu();
}

void GameManager::CloseRVMenu() {
    closeWithResume(RVMoneyPanel);
}

// Refused after a win, when it would pause the game and cover the closing panels.
void GameManager::ShowMSUMenu() {
    if (isWin) return;
    openWithPause(MachinesSpeedUpPanel);
}

void GameManager::BtnSkipMSU() {
    if (auto* engineer = world().findObjectOfType<EngineerAI>()) engineer->Skip();
    CloseMSUMenu();
}

void GameManager::BtnTakeMSU() {
    showRewardedVideo(RVType::MSU);
}

void GameManager::RVMSUCompleted() {
    if (auto* engineer = world().findObjectOfType<EngineerAI>()) engineer->RVMSUCompleted();
    CloseMSUMenu();
}

void GameManager::CloseMSUMenu() {
    closeWithResume(MachinesSpeedUpPanel);
}

// Sets the panel to the option for `equipStatus` before pausing; CloseEquipmentMenu resumes play.
void GameManager::ShowEquipmentMenu(EquipStatus equipStatus) {
    // Without a panel nothing could close it again: the game would stay paused.
    GameObject* panel = EquipmentPanel.get();
    if (panel == nullptr) return;
    panel->setActive(true);
    if (EquipmentMenu* menu = panel->getComponentInChildren<EquipmentMenu>(true))
        menu->ShowCurrentEquipmentOption(equipStatus);
    time().setTimeScale(0.0f);
}

void GameManager::BtnTakeRVEquip(RVType rVType) {
    showRewardedVideo(rVType);
}

void GameManager::RVEqupidCompleted() {
    if (auto* equipment = world().findObjectOfType<EquipmentControl>()) equipment->NewEquipmentGot();
    CloseEquipmentMenu();
}

void GameManager::CloseEquipmentMenu() {
    closeWithResume(EquipmentPanel);
}

// The cast serves only to reach input() from a const world; the flag is read and nothing is
// changed.
bool GameManager::IsPointerOverUIObject(const platform::World& w) {
    return const_cast<platform::World&>(w).input().pointerOverUi;
}

// Both ends are checked: with 5 templates, index 4 is the last served, and -1 or 5 gives null. An
// empty entry gives null as well, so callers must test the result.
GameObject* GameManager::outputTemplate(ResourcesType kind) const {
    const int i = itemTableIndex(kind);
    if (i < 0 || i >= static_cast<int>(Outputs.size())) return nullptr;
    return Outputs[static_cast<std::size_t>(i)].get();
}

} // namespace bw

using bw::GameManager;

// Binds names to members for the scene data and for calls by name. The strings passed to invoke
// above, such as "StartMapTip", are spelled as registered here; renaming an operation means
// changing both.
BW_REGISTER_COMPONENT(GameManager) {
    r.field("PreGamePanel", &GameManager::PreGamePanel);
    r.field("InGamePanel", &GameManager::InGamePanel);
    r.field("WinPanel", &GameManager::WinPanel);
    r.field("GameoverPanel", &GameManager::GameoverPanel);
    r.field("MapPanel", &GameManager::MapPanel);
    r.field("SettingPanel", &GameManager::SettingPanel);
    r.field("WellDonePanel", &GameManager::WellDonePanel);
    r.field("UpgradePanel", &GameManager::UpgradePanel);
    r.field("VIPPanel", &GameManager::VIPPanel);
    r.field("BonusPanel", &GameManager::BonusPanel);
    r.field("RVMoneyPanel", &GameManager::RVMoneyPanel);
    r.field("MachinesSpeedUpPanel", &GameManager::MachinesSpeedUpPanel);
    r.field("EquipmentPanel", &GameManager::EquipmentPanel);
    r.field("MapButton", &GameManager::MapButton);
    r.field("MapTip", &GameManager::MapTip);
    r.field("ParachuteButton", &GameManager::ParachuteButton);
    r.field("WinEffect", &GameManager::WinEffect);
    r.field("MSUCounterObj", &GameManager::MSUCounterObj);
    r.field("MSUCountDownText", &GameManager::MSUCountDownText);
    r.field("Outputs", &GameManager::Outputs);
    r.field("BubbleWithSpace", &GameManager::BubbleWithSpace);
    r.field("BubbleWithoutSpace", &GameManager::BubbleWithoutSpace);
    r.field("CustomerBubble", &GameManager::CustomerBubble);
    r.field("isGameOver", &GameManager::isGameOver);
    r.field("isWin", &GameManager::isWin);
    r.field("withTip", &GameManager::withTip);
    r.field("player", &GameManager::player);
    r.op("GameStart", &GameManager::GameStart);
    r.op("GameOver", &GameManager::GameOver);
    r.op("RestartGame", &GameManager::RestartGame);
    r.op("Win", &GameManager::Win);
    r.op("CallWinPanel", &GameManager::CallWinPanel);
    r.op("HideWellDone", &GameManager::HideWellDone);
    r.op("ShowBonusPanel", &GameManager::ShowBonusPanel);
    r.op("BonusFinish", &GameManager::BonusFinish);
    r.op("BonusFinishWithRV", &GameManager::BonusFinishWithRV);
    r.op("ShowISCompetedLevel", &GameManager::ShowISCompetedLevel);
    r.op("NextLevel", &GameManager::NextLevel);
    r.op("ShowMap", &GameManager::ShowMap);
    r.op("HideMap", &GameManager::HideMap);
    r.op("ShowMapWithEffect", &GameManager::ShowMapWithEffect);
    r.op("CheckMapTip", &GameManager::CheckMapTip);
    r.op("StartMapTip", &GameManager::StartMapTip);
    r.op("StartTipEffect", &GameManager::StartTipEffect);
    r.op("StopTipEffect", &GameManager::StopTipEffect);
    r.op("ShowSetting", &GameManager::ShowSetting);
    r.op("HideSetting", &GameManager::HideSetting);
    r.op("ShowParachuteButton", &GameManager::ShowParachuteButton);
    r.op("HideParachuteButton", &GameManager::HideParachuteButton);
    r.op("ParachuteButtonPressed", &GameManager::ParachuteButtonPressed);
    r.op("ShowUpgradeMenu", &GameManager::ShowUpgradeMenu);
    r.op("CloseUpgradeMenu", &GameManager::CloseUpgradeMenu);
    r.op("ShowVIPMenu", &GameManager::ShowVIPMenu);
    r.op("CloseVIPMenu", &GameManager::CloseVIPMenu);
    r.op("BtnSkipVip", &GameManager::BtnSkipVip);
    r.op("BtnTakeVip", &GameManager::BtnTakeVip);
    r.op("ShowRvMoneyMenu", &GameManager::ShowRvMoneyMenu);
    r.op("BtnSkipRVMoney", &GameManager::BtnSkipRVMoney);
    r.op("BtnTakeRVMoney", &GameManager::BtnTakeRVMoney);
    r.op("RVMoneyCompleted", &GameManager::RVMoneyCompleted);
    r.op("CloseRVMenu", &GameManager::CloseRVMenu);
    r.op("ShowMSUMenu", &GameManager::ShowMSUMenu);
    r.op("BtnSkipMSU", &GameManager::BtnSkipMSU);
    r.op("BtnTakeMSU", &GameManager::BtnTakeMSU);
    r.op("RVMSUCompleted", &GameManager::RVMSUCompleted);
    r.op("CloseMSUMenu", &GameManager::CloseMSUMenu);
    r.op("ShowEquipmentMenu", &GameManager::ShowEquipmentMenu);
    r.op("BtnTakeRVEquip", &GameManager::BtnTakeRVEquip);
    r.op("RVEqupidCompleted", &GameManager::RVEqupidCompleted);
    r.op("CloseEquipmentMenu", &GameManager::CloseEquipmentMenu);
}
