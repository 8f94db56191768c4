#include "core/BonusCards.h"

#include "core/BonusControl.h"
#include "platform/Button.h"
#include "platform/ByName.h"
#include "platform/UiImage.h"
#include "platform/World.h"

namespace bw {
namespace {

void setText(const BonusCards::ObjectRef& ref, const std::string& text) {
    const platform::GameObject* go = ref.get();
    if (go == nullptr) return;
    platform::Component* label = platform::byName::component(*go, "UiText");
    if (label == nullptr) return;
    const auto shown = platform::byName::get(label, "text");
    if (!shown || !shown->is_string() || shown->get<std::string>() != text) platform::byName::set(label, "text", text);
}

} // namespace

void BonusCards::update() {
    const BonusControl* bonus = Bonus.get();
    if (bonus == nullptr) return;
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
    if (auto* image = other->gameObject().getComponent<platform::UiImage>();
        image != nullptr && image->sprite != VideoSprite)
        image->sprite = VideoSprite;
}

BW_REGISTER_COMPONENT(BonusCards) {
    r.field("Bonus", &BonusCards::Bonus);
    r.field("Card1Price", &BonusCards::Card1Price);
    r.field("Card2Price", &BonusCards::Card2Price);
    r.field("VideoSprite", &BonusCards::VideoSprite);
}

} // namespace bw
