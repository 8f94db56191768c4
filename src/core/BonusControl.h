#pragma once

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <string>
#include <vector>

namespace bw::platform {
class Animation;
class Button;
class UiImage;
class UiText;
} // namespace bw::platform

namespace bw {

class GameManager;

// The bonus panel after a win: two different bonuses, one taken for free, the other offered for a
// rewarded video. The level manager stores the bonuses; the game then moves on to the map scene.
class BonusControl final : public platform::Component {
public:
    // Scene settings.
    std::vector<std::string> OptionImages; // one picture per bonus type, by its number
    std::string TickImg;
    platform::Handle<platform::UiImage> Choice_1_Img, Choice_2_Img;
    platform::Handle<platform::Button> Choice_1_Button, Choice_2_Button;
    platform::Handle<platform::Animation> optionAnimation, PanelAnimation;
    // What each bonus does, in words ("SPEED UP", "CARRY MORE", ...), by its number, shown on the two cards
    // under their pictures.
    std::vector<std::string> OptionTexts;
    platform::Handle<platform::UiText> Choice_1_Text, Choice_2_Text;

    // Run-time state.
    BonusType bonusOption_1 = BonusType::PlayerSpeed;
    BonusType bonusOption_2 = BonusType::PlayerCapacity;
    BonusType Chose_Bonus = BonusType::PlayerSpeed;
    BonusType RV_Bonus = BonusType::PlayerCapacity;

    void SetBonus();
    void FreeBonusPicked(std::int32_t index);
    void ChangeToRVOption();
    void PlayRV();
    void BonusRVCompleted();
    void SkipRV();

    void awake() override;

private:
    void addBonus(BonusType bonus);
    GameManager* gameFlow() const;
    bool firstTaken_ = true;
};

} // namespace bw
