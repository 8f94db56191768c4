/*
 * Chooses the two bonuses the panel offers, hands the free one to the level manager and gives the
 * other one after a rewarded video. awake fills the cards through SetBonus; FreeBonusPicked then
 * fixes Chose_Bonus and RV_Bonus and, a second later, ChangeToRVOption plays the change to the
 * video offer. From there BonusRVCompleted or SkipRV passes control back to the game flow.
 */
#include "core/BonusControl.h"

#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "platform/Animation.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"

namespace bw {

namespace {
constexpr int tutorialBuildIndex = 1;
// Draws from 0 to 4 are cast straight to BonusType, so this must not exceed the number of its
// values.
constexpr int bonusTypeCount = 5;

std::string entryOf(const std::vector<std::string>& images, BonusType t) {
    const auto i = static_cast<std::size_t>(t);
    // A list that is too short gives an empty string instead of a read past its end.
    return i < images.size() ? images[i] : std::string();
}

// A picked option: its button no longer reacts, and its picture shows white.
void settle(const platform::Handle<platform::Button>& button) {
    platform::Button* b = button.get();
    if (b == nullptr) return;
    b->interactable = false;
    if (platform::UiImage* image = b->gameObject().getComponent<platform::UiImage>()) image->color = glm::vec4(1.0f);
}
} // namespace

void BonusControl::awake() {
    SetBonus();
}

void BonusControl::SetBonus() {
    if (world().activeSceneBuildIndex() == tutorialBuildIndex) {
        bonusOption_1 = BonusType::PlayerSpeed;
        bonusOption_2 = BonusType::PlayerCapacity;
    } else {
        bonusOption_1 = static_cast<BonusType>(random().range(0, bonusTypeCount));
        // Repeats until the second differs: with 3 drawn first, another 3 is thrown away.
        // BonusCards relies on the difference, and the loop needs at least two types to end.
        do {
            bonusOption_2 = static_cast<BonusType>(random().range(0, bonusTypeCount));
        } while (bonusOption_2 == bonusOption_1);
    }
    if (platform::UiImage* img = Choice_1_Img.get()) img->sprite = entryOf(OptionImages, bonusOption_1);
    if (platform::UiImage* img = Choice_2_Img.get()) img->sprite = entryOf(OptionImages, bonusOption_2);
    if (platform::UiText* text = Choice_1_Text.get()) text->text = entryOf(OptionTexts, bonusOption_1);
    if (platform::UiText* text = Choice_2_Text.get()) text->text = entryOf(OptionTexts, bonusOption_2);
}

void BonusControl::addBonus(BonusType bonus) {
    if (LevelManger* level = world().findObjectOfType<LevelManger>()) level->SetAddedBonus(bonus);
}

void BonusControl::FreeBonusPicked(std::int32_t index) {
    // Any index but 1 means the second card: with options 3 and 0, index 2 sets Chose_Bonus to 0
    // and RV_Bonus to 3.
    firstTaken_ = index == 1;
    Chose_Bonus = firstTaken_ ? bonusOption_1 : bonusOption_2;
    RV_Bonus = firstTaken_ ? bonusOption_2 : bonusOption_1;
    platform::Button* picked = (firstTaken_ ? Choice_1_Button : Choice_2_Button).get();
    if (picked != nullptr) {
        if (platform::UiImage* image = picked->gameObject().getComponent<platform::UiImage>()) image->sprite = TickImg;
    }
    // Both buttons are settled, so neither card can be pressed for a second free pick, and
    // BonusCards reads the disabled first button as the sign of a pick.
    settle(Choice_1_Button);
    settle(Choice_2_Button);
    addBonus(Chose_Bonus);
    // The method is given by name, so the string must keep matching the one registered below.
    invoke("ChangeToRVOption", 1.0f);
}

void BonusControl::ChangeToRVOption() {
    if (platform::Animation* a = optionAnimation.get())
        a->Play(firstTaken_ ? "Free_LeftPickedAni" : "Free_RightPickedAni");
    if (platform::Animation* a = PanelAnimation.get()) a->Play("BonusPickedAni");
}

void BonusControl::PlayRV() {
    AdsManager* ads = AdsManager::instance.get();
    // With no video ready nothing changes, and the bonus is not given.
    if (ads == nullptr || !ads->IfRVReady()) return;
    ads->ShowRV(RVType::Bonus);
}

GameManager* BonusControl::gameFlow() const {
    platform::GameObject* flowObject = world().findWithTag(tags::GameManager);
    return flowObject != nullptr ? flowObject->getComponent<GameManager>() : nullptr;
}

void BonusControl::BonusRVCompleted() {
    // The bonus is stored before the flow is told, since the flow then moves on from the panel.
    addBonus(RV_Bonus);
    if (GameManager* flow = gameFlow()) flow->BonusFinishWithRV();
}

void BonusControl::SkipRV() {
    if (GameManager* flow = gameFlow()) flow->BonusFinish();
}

} // namespace bw

using bw::BonusControl;

BW_REGISTER_COMPONENT(BonusControl) {
    r.field("OptionImages", &BonusControl::OptionImages);
    r.field("OptionTexts", &BonusControl::OptionTexts);
    r.field("Choice_1_Text", &BonusControl::Choice_1_Text);
    r.field("Choice_2_Text", &BonusControl::Choice_2_Text);
    r.field("TickImg", &BonusControl::TickImg);
    r.field("Choice_1_Img", &BonusControl::Choice_1_Img);
    r.field("Choice_2_Img", &BonusControl::Choice_2_Img);
    r.field("Choice_1_Button", &BonusControl::Choice_1_Button);
    r.field("Choice_2_Button", &BonusControl::Choice_2_Button);
    r.field("optionAnimation", &BonusControl::optionAnimation);
    r.field("PanelAnimation", &BonusControl::PanelAnimation);
    // awake overwrites both options through SetBonus, so values set before it do not last.
    r.field("bonusOption_1", &BonusControl::bonusOption_1);
    r.field("bonusOption_2", &BonusControl::bonusOption_2);
    r.field("Chose_Bonus", &BonusControl::Chose_Bonus);
    r.field("RV_Bonus", &BonusControl::RV_Bonus);
    r.op("SetBonus", &BonusControl::SetBonus);
    r.op("FreeBonusPicked", &BonusControl::FreeBonusPicked);
    r.op("ChangeToRVOption", &BonusControl::ChangeToRVOption);
    r.op("PlayRV", &BonusControl::PlayRV);
    r.op("BonusRVCompleted", &BonusControl::BonusRVCompleted);
    r.op("SkipRV", &BonusControl::SkipRV);
}
