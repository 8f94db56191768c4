#include "core/BonusCards.h"

#include "core/BonusControl.h"
#include "core/Partner.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/World.h"

namespace bw {
namespace {

void setText(const BonusCards::ObjectRef& ref, const std::string& text) {
    const platform::GameObject* go = ref.get();
    if (go == nullptr) return;
    platform::Component* label = Partner::on(*go, "UiText");
    if (label == nullptr) return;
    const auto shown = Partner::get(*label, "text");
    if (!shown || !shown->is_string() || shown->get<std::string>() != text) Partner::set(*label, "text", text);
}

} // namespace

std::string BonusCards::gives(BonusType bonus) {
    switch (bonus) {
    case BonusType::PlayerSpeed:
        return "WALK FASTER";
    case BonusType::PlayerCapacity:
        return "CARRY MORE";
    case BonusType::HelperSpeed:
        return "FASTER HELPERS";
    case BonusType::HelperCapacity:
        return "HELPERS CARRY MORE";
    case BonusType::DoubleIncome:
        return "DOUBLE INCOME";
    }
    return {};
}

void BonusCards::update() {
    const BonusControl* bonus = Bonus.get();
    if (bonus == nullptr) return;
    setText(Card1Gives, gives(bonus->bonusOption_1));
    setText(Card2Gives, gives(bonus->bonusOption_2));
    const platform::Button* first = bonus->Choice_1_Button.get();
    const bool picked = first != nullptr && !first->interactable;
    if (!picked) {
        setText(Card1Price, "FREE");
        setText(Card2Price, "FREE");
        return;
    }
    const bool firstTaken = bonus->Chose_Bonus == bonus->bonusOption_1;
    setText(firstTaken ? Card1Price : Card2Price, "TAKEN");
    setText(firstTaken ? Card2Price : Card1Price, "FOR A VIDEO");
    // The other card's tick box (a plain white square once both are settled) shows what the video buys it.
    const platform::Button* other = (firstTaken ? bonus->Choice_2_Button : bonus->Choice_1_Button).get();
    if (other == nullptr) return;
    if (auto* image = other->gameObject().getComponent<platform::UiImage>(); image != nullptr && image->sprite != VideoSprite)
        image->sprite = VideoSprite;
}

BW_REGISTER_COMPONENT(BonusCards) {
    r.field("Bonus", &BonusCards::Bonus);
    r.field("Card1Price", &BonusCards::Card1Price);
    r.field("Card2Price", &BonusCards::Card2Price);
    r.field("Card1Gives", &BonusCards::Card1Gives);
    r.field("Card2Gives", &BonusCards::Card2Gives);
    r.field("VideoSprite", &BonusCards::VideoSprite);
}

} // namespace bw
