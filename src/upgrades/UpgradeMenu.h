#pragma once
// The upgrade menu, opened by an upgrade spot: two tabs (the player's speed and capacity, the helper's
// speed and capacity), each upgrade's price (base + 50 per level bought) and next level, buttons greyed
// while the wallet cannot pay, the helper rows locked while the factory's helper is not unlocked. A
// purchase takes the money, raises the stored level through the level manager, announces it and closes.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>

namespace bw::platform {
class Button;
class GameObject;
class UiImage;
} // namespace bw::platform

namespace bw {

class GameManager;
class LevelManger;

class UpgradeMenu final : public platform::Component {
public:
    using ButtonRef = platform::Handle<platform::Button>;

    // Scene settings.
    platform::Handle<platform::GameObject> UpgradeView, HelperView;
    platform::Handle<platform::UiImage> UpgradeTab, HelperTab; // each with a Button on the same object
    std::string TabOnSprite, TabOffSprite, TickSprite;
    ButtonRef PlayerSpeedButton, PlayerCapacityButton, HelperSpeedButton, HelperCapacityButton;
    std::int32_t playerSpeedPrice_Base = 0;
    std::int32_t playerCapacityPrice_Base = 0;
    std::int32_t helperSpeedPrice_Base = 0;
    std::int32_t helperCapacityPrice_Base = 0;

    // Run-time state.
    std::int32_t playerSpeedPrice_current = 0;
    std::int32_t playerCapacityPrice_current = 0;
    std::int32_t helperSpeedPrice_current = 0;
    std::int32_t helperCapacityPrice_current = 0;
    std::int32_t currentIndex = 1; // the selected tab: 2 player, 3 helper, 1 none yet
    platform::Handle<GameManager> gameManager;
    platform::Handle<LevelManger> levelManager;

    void CheckMenuItemStatus();
    void CheckPriceAndLvForAllItems();
    void SetPrice(UpgradeType upgradeType);
    bool CheckEnoughMoney(std::int32_t price, ButtonRef button);
    void LockButtonOption(ButtonRef button);
    void ShowButtonOption(ButtonRef button);
    void CompletedButton(ButtonRef button);
    void UpgradeButtonPressed(std::int32_t index);
    void TabTapped(std::int32_t index);

    void awake() override;

private:
    std::int32_t wallet() const;
    std::int32_t storedLevel(UpgradeType type) const;
};

// Beside the menu, without behaviour of its own; kept so that scenes naming it load.
class UpgradeMenu3TabBackUp final : public platform::Component {};

} // namespace bw
