/*
 * Derives both cards' price labels from the bonus control on each update, keeping no state of its
 * own, so the cards follow the pick without being told of it.
 */
#include "core/BonusCards.h"

#include "core/BonusControl.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"

namespace bw {
namespace {

void setText(const BonusCards::ObjectRef& ref, const std::string& text) {
    const platform::GameObject* go = ref.get();
    if (go == nullptr) return;
    platform::UiText* label = go->getComponent<platform::UiText>();
    // Written on a change only, as this runs every frame.
    if (label != nullptr && label->text != text) label->text = text;
}

} // namespace

void BonusCards::update() {
    const BonusControl* bonus = Bonus.get();
    if (bonus == nullptr) return;
    const platform::Button* first = bonus->Choice_1_Button.get();
    // A pick disables both buttons, so testing the first is enough; a missing first button counts
    // as no pick.
    const bool picked = first != nullptr && !first->interactable;
    if (!picked) {
        setText(Card1Price, "FREE");
        setText(Card2Price, "FREE");
        return;
    }
    // The two options differ, because SetBonus redraws the second until they do, so the comparison
    // tells which card was taken.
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
