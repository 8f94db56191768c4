/*
 * Fills the equipment panel for the next vehicle and carries out its buttons.
 * ShowCurrentEquipmentOption must come first: it stores the owned status and price that the buy
 * and video buttons work from. Buying takes the money, stores the upgrade, notifies the
 * EquipmentControl spot and closes the menu, in that order; the video button only passes the
 * request to the GameManager.
 */
#include "player/EquipmentMenu.h"

#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/ProgressWrite.h"
#include "platform/Button.h"
#include "platform/Reflection.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "player/EquipmentControl.h"

#include <string>

namespace bw {

using platform::GameObject;

namespace {

constexpr glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 grey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr const char* capacityDescription = "Capacity 50% up";

// The ownership a purchase of the next piece stores, and the purpose of the video that unlocks it.
struct NextPiece {
    UpgradeType upgrade;
    RVType video;
};

// Maps what is owned to what comes next, so Scooter gives the trolley. On false, out is left
// untouched, and both callers return without acting.
bool nextPiece(EquipStatus owned, NextPiece& out) {
    switch (owned) {
    case EquipStatus::None:
        out = {UpgradeType::Unlock_Scooter, RVType::Unlock_Scooter};
        return true;
    case EquipStatus::Scooter:
        out = {UpgradeType::Unlock_Trolley, RVType::Unlock_Trolley};
        return true;
    case EquipStatus::Trolley:
        out = {UpgradeType::Unlock_Liftfork, RVType::Unlock_Liftfork};
        return true;
    default:
        return false; // everything is owned
    }
}

// Searches the first child alone, then its descendants; a label under a later child is not found.
platform::UiText* firstChildText(const GameObject& go) {
    const auto& children = go.transform().children();
    if (children.empty()) return nullptr;
    GameObject& child = children.front()->gameObject();
    if (platform::UiText* t = child.getComponent<platform::UiText>()) return t;
    return child.getComponentInChildren<platform::UiText>(true);
}

} // namespace

void EquipmentMenu::awake() {
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    levelManger = world().findObjectOfType<LevelManger>();
    // The scene's own image and text serve as the scooter's look. They must be saved here, before
    // ShowCurrentEquipmentOption overwrites both.
    if (const platform::UiImage* image = equipImage.get()) scooterSprite_ = image->sprite;
    if (const platform::UiText* text = descriptionText.get()) scooterDescription_ = text->text;
}

GameManager* EquipmentMenu::flow() {
    // Covers a manager that was not there in awake or has been destroyed since.
    if (!gameManager.exists()) {
        if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    }
    return gameManager.get();
}

LevelManger* EquipmentMenu::level() {
    if (!levelManger.exists()) levelManger = world().findObjectOfType<LevelManger>();
    return levelManger.get();
}

// Prefers the MoneyManager on the tagged object, then the DataManager instance, and gives 0 with
// neither, so a positive price cannot be met.
std::int32_t EquipmentMenu::wallet() const {
    if (const GameObject* go = world().findWithTag(tags::GameManager)) {
        if (const MoneyManager* money = go->getComponent<MoneyManager>()) return money->currentMoney;
    }
    const DataManager* data = DataManager::instance.get();
    return data != nullptr ? data->currentMoney : 0;
}

// The status names what is owned, the panel shows what follows: Scooter sets the trolley's price
// and sprite. None keeps the saved scooter look. With a status not listed, currentPrice stays as
// it was and nextPiece refuses the purchase.
void EquipmentMenu::ShowCurrentEquipmentOption(EquipStatus _equipStatus) {
    OwnedEquipStatus = _equipStatus;
    std::string sprite = scooterSprite_;
    std::string description = scooterDescription_;
    switch (_equipStatus) {
    case EquipStatus::None:
        currentPrice = DataManager::ScooterPrice;
        break;
    case EquipStatus::Scooter:
        currentPrice = DataManager::TrollyPrice;
        sprite = TrolleySprite;
        description = capacityDescription;
        break;
    case EquipStatus::Trolley:
        currentPrice = DataManager::LiftforkPrice;
        sprite = LiftForkSprite;
        description = capacityDescription;
        break;
    default:
        break;
    }
    if (platform::UiImage* image = equipImage.get()) image->sprite = sprite;
    if (platform::UiText* text = descriptionText.get()) text->text = description;
    if (platform::UiText* text = priceText.get()) text->text = std::to_string(currentPrice);
    CheckEnoughMoney(currentPrice, buyButton);
}

// An exact match is enough: 500 held pays a price of 500. The answer is returned even when the
// button is missing; otherwise the button, its image and its label are switched together.
bool EquipmentMenu::CheckEnoughMoney(std::int32_t price, ButtonRef button) {
    const bool enough = wallet() >= price;
    platform::Button* b = button.get();
    if (b == nullptr) return enough;
    b->interactable = enough;
    const glm::vec4 tint = enough ? white : grey;
    if (platform::UiImage* image = b->gameObject().getComponent<platform::UiImage>()) image->color = tint;
    if (platform::UiText* text = firstChildText(b->gameObject())) text->color = tint;
    return enough;
}

void EquipmentMenu::BtnBuyPressed() {
    NextPiece piece{};
    if (!nextPiece(OwnedEquipStatus, piece)) return;
    // The button is not interactable while the wallet cannot pay; a call by name must not overdraw it.
    if (wallet() < currentPrice) return;
    GameObject* flowObject = world().findWithTag(tags::GameManager);
    if (MoneyManager* money = flowObject != nullptr ? flowObject->getComponent<MoneyManager>() : nullptr)
        money->ReduceMoney(currentPrice);
    if (LevelManger* lm = level()) {
        // The money paid and the piece bought reach the store in one write.
        const ProgressWrite write(world());
        // Status 1 means owned: EquipmentControl tests for a value above 0.
        lm->SetUpgradeStatus(piece.upgrade, 1, true);
    }
    // Told after the status is stored, because the spot reads it again when it makes the next
    // offer.
    if (EquipmentControl* spot = world().findObjectOfType<EquipmentControl>()) spot->NewEquipmentGot();
    if (GameManager* gm = flow()) gm->CloseEquipmentMenu();
}

// Neither money nor status changes here; the GameManager receives the video's purpose for the same
// piece that buying would give.
void EquipmentMenu::BtnRvPressed() {
    NextPiece piece{};
    if (!nextPiece(OwnedEquipStatus, piece)) return;
    if (GameManager* gm = flow()) gm->BtnTakeRVEquip(piece.video);
}

void EquipmentMenu::BtnClosePressed() {
    if (GameManager* gm = flow()) gm->CloseEquipmentMenu();
}

} // namespace bw

using bw::EquipmentMenu;

// The saved scooter look is not registered, since awake takes it from the panel.
BW_REGISTER_COMPONENT(EquipmentMenu) {
    r.field("TrolleySprite", &EquipmentMenu::TrolleySprite);
    r.field("LiftForkSprite", &EquipmentMenu::LiftForkSprite);
    r.field("equipImage", &EquipmentMenu::equipImage);
    r.field("descriptionText", &EquipmentMenu::descriptionText);
    r.field("priceText", &EquipmentMenu::priceText);
    r.field("buyButton", &EquipmentMenu::buyButton);
    r.field("currentPrice", &EquipmentMenu::currentPrice);
    r.field("OwnedEquipStatus", &EquipmentMenu::OwnedEquipStatus);
    r.field("gameManager", &EquipmentMenu::gameManager);
    r.field("levelManger", &EquipmentMenu::levelManger);
    r.op("ShowCurrentEquipmentOption", &EquipmentMenu::ShowCurrentEquipmentOption);
    r.op("CheckEnoughMoney", &EquipmentMenu::CheckEnoughMoney);
    r.op("BtnBuyPressed", &EquipmentMenu::BtnBuyPressed);
    r.op("BtnRvPressed", &EquipmentMenu::BtnRvPressed);
    r.op("BtnClosePressed", &EquipmentMenu::BtnClosePressed);
}
