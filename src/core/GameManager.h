#pragma once

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <string>
#include <vector>

namespace bw {

namespace platform {
class GameObject;
class World;
} // namespace platform

// The per-scene game flow of a factory: the screen panels before, during and after play, the win up to
// the bonus panel and the move to the map scene, the map tip, and the modal offer panels that pause the
// game while open. Also holds the item tables (entry = item kind - 1). Sits on the object tagged
// "GameManager", beside the wallet.
class GameManager final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings: panels and screen objects.
    ObjectRef PreGamePanel, InGamePanel, WinPanel, GameoverPanel, MapPanel, SettingPanel, WellDonePanel;
    ObjectRef UpgradePanel, VIPPanel, BonusPanel, RVMoneyPanel, MachinesSpeedUpPanel, EquipmentPanel;
    ObjectRef MapButton, MapTip, ParachuteButton, WinEffect;
    ObjectRef MSUCounterObj, MSUCountDownText;
    // Item tables: templates and icon names, entry = item kind - 1.
    std::vector<ObjectRef> Outputs;
    std::vector<std::string> BubbleWithSpace, BubbleWithoutSpace, CustomerBubble;

    // Run-time state.
    bool isGameOver = false;
    bool isWin = false;
    bool withTip = false;
    ObjectRef player; // the object tagged "Player", found at start

    void GameStart();
    void GameOver();
    void RestartGame();
    void Win();
    void CallWinPanel();
    void HideWellDone();
    void ShowBonusPanel();
    void BonusFinish();
    void BonusFinishWithRV();
    void ShowISCompetedLevel();
    void NextLevel();
    void ShowMap();
    void HideMap();
    void ShowMapWithEffect();
    void CheckMapTip();
    void StartMapTip();
    void StartTipEffect();
    void StopTipEffect();
    void ShowSetting();
    void HideSetting();
    void ShowParachuteButton();
    void HideParachuteButton();
    void ParachuteButtonPressed();
    void ShowUpgradeMenu();
    void CloseUpgradeMenu();
    void ShowVIPMenu();
    void CloseVIPMenu();
    void BtnSkipVip();
    void BtnTakeVip();
    void ShowRvMoneyMenu();
    void BtnSkipRVMoney();
    void BtnTakeRVMoney();
    void RVMoneyCompleted();
    void CloseRVMenu();
    void ShowMSUMenu();
    void BtnSkipMSU();
    void BtnTakeMSU();
    void RVMSUCompleted();
    void CloseMSUMenu();
    void ShowEquipmentMenu(EquipStatus equipStatus);
    void BtnTakeRVEquip(RVType rVType);
    void RVEqupidCompleted();
    void CloseEquipmentMenu();
    /// True when the pointer is over a screen element (the windowed app keeps this up to date).
    static bool IsPointerOverUIObject(const platform::World& world);

    /// The template of item kind `kind` from `Outputs`, or null (None, or a table too short).
    platform::GameObject* outputTemplate(ResourcesType kind) const;

    void start() override;

private:
    // Whether the player may steer (not during the entrance or the exit); true when there is no player.
    bool playerMaySteer() const;
    void openWithPause(const ObjectRef& panel);
    void closeWithResume(const ObjectRef& panel);
    void playWinEffect();
    void showRewardedVideo(RVType type);
    platform::Routine pulseMapButton();
};

} // namespace bw
