#pragma once
// The equipment panel's menu: pictures, describes and prices the next vehicle, greys the buy button while
// the wallet cannot pay, and buys it (money taken, ownership stored through the level manager, the player
// switched to it) or asks the game flow for the rewarded video that unlocks it. Shown and hidden by the
// game flow, which pauses the game while it is open.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>

namespace bw::platform {
class Button;
class UiImage;
class UiText;
} // namespace bw::platform

namespace bw {

class GameManager;
class LevelManger;

class EquipmentMenu final : public platform::Component {
public:
    using ButtonRef = platform::Handle<platform::Button>;

    // Scene settings. The scooter's picture and description are the ones the panel is authored with.
    std::string TrolleySprite, LiftForkSprite;
    platform::Handle<platform::UiImage> equipImage;
    platform::Handle<platform::UiText> descriptionText, priceText;
    ButtonRef buyButton;

    // Run-time state.
    std::int32_t currentPrice = 0;
    EquipStatus OwnedEquipStatus = EquipStatus::None;
    platform::Handle<GameManager> gameManager;
    platform::Handle<LevelManger> levelManger; // spelling is part of the scene format; keep it

    void ShowCurrentEquipmentOption(EquipStatus _equipStatus);
    bool CheckEnoughMoney(std::int32_t price, ButtonRef button);
    void BtnBuyPressed();
    void BtnRvPressed();
    void BtnClosePressed();

    void awake() override;

private:
    std::int32_t wallet() const;
    GameManager* flow();
    LevelManger* level();

    std::string scooterSprite_; // the panel's own picture and text, shown for the scooter
    std::string scooterDescription_;
};

} // namespace bw
