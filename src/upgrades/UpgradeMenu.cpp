/*
 * Prices the four upgrades, shows which of them the player can buy, and carries out a purchase. A
 * refresh first works out the current prices from the stored levels, then compares them with the
 * wallet and sets each button's look and state, or locks the helper rows. A button press charges
 * the price kept by that refresh, so a refresh has to come before any press. The row helpers find
 * labels and locks by their place or name in the scene tree, and tab switching is independent of
 * all this.
 */
#include "upgrades/UpgradeMenu.h"

#include "core/DataManager.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/ProgressWrite.h"
#include "helpers/WorkerAI.h"
#include "platform/Button.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include <string>

namespace bw {

using platform::GameObject;

namespace {

// Each level already bought adds this much to the base price, so prices rise in a straight line.
constexpr std::int32_t pricePerLevel = 50;
constexpr glm::vec4 white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr glm::vec4 grey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr glm::vec4 black{0.0f, 0.0f, 0.0f, 1.0f};
constexpr glm::vec4 blue{0.0f, 0.0f, 1.0f, 1.0f};
// Both names are compared exactly with the names of a row's children. An object renamed in the
// scene is treated as an ordinary child, so its level text or lock would no longer be updated.
constexpr const char* levelTextName = "CurrentLvText";
constexpr const char* lockName = "Lock";

// A row is whatever object directly holds the button; its other children are the labels, images
// and lock that belong to the same upgrade.
GameObject* rowOf(const platform::Button& button) {
    platform::Transform* parent = button.transform().parent();
    return parent != nullptr ? &parent->gameObject() : nullptr;
}

// Looks at direct children only and returns the first match, or null if there is none.
GameObject* childNamed(const GameObject& parent, const char* name) {
    for (platform::Transform* child : parent.transform().children())
        if (child->gameObject().name() == name) return &child->gameObject();
    return nullptr;
}

// The text of an object, or of its first child that has one.
platform::UiText* textOf(GameObject& go) {
    if (platform::UiText* t = go.getComponent<platform::UiText>()) return t;
    return go.getComponentInChildren<platform::UiText>(true);
}

// The price label is found by position, not name: the button's first child must be, or contain,
// the price text. Reordering the children in the scene changes which text is written.
platform::UiText* firstChildText(const GameObject& go) {
    const auto& children = go.transform().children();
    return children.empty() ? nullptr : textOf(children.front()->gameObject());
}

void tintImage(GameObject& go, glm::vec4 color) {
    if (platform::UiImage* image = go.getComponent<platform::UiImage>()) image->color = color;
}

} // namespace

void UpgradeMenu::awake() {
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    levelManager = world().findObjectOfType<LevelManger>();
}

// The live MoneyManager has the first say; the DataManager's amount serves when the scene has
// none, and with neither the wallet counts as empty.
std::int32_t UpgradeMenu::wallet() const {
    if (const GameObject* go = world().findWithTag(tags::GameManager)) {
        if (const MoneyManager* money = go->getComponent<MoneyManager>()) return money->currentMoney;
    }
    const DataManager* data = DataManager::instance.get();
    return data != nullptr ? data->currentMoney : 0;
}

std::int32_t UpgradeMenu::storedLevel(UpgradeType type) const {
    LevelManger* level = levelManager.get();
    // Covers a handle that awake could not fill or whose object has gone. The method is const, so
    // the level manager found here is used for this call and not kept.
    if (level == nullptr) level = world().findObjectOfType<LevelManger>();
    return level != nullptr ? level->GetUpgradeStatus(type, false) : 0;
}

void UpgradeMenu::CheckMenuItemStatus() {
    // Must come first: the affordability checks below read the current prices that this call
    // writes.
    CheckPriceAndLvForAllItems();
    CheckEnoughMoney(playerSpeedPrice_current, PlayerSpeedButton);
    CheckEnoughMoney(playerCapacityPrice_current, PlayerCapacityButton);
    // The first active helper of the scene decides; a hidden (not yet hired) helper is not found.
    const WorkerAI* helper = world().findObjectOfType<WorkerAI>();
    const bool helperUnlocked = helper != nullptr && helper->isUnlocked;
    if (helperUnlocked) {
        CheckEnoughMoney(helperSpeedPrice_current, HelperSpeedButton);
        CheckEnoughMoney(helperCapacityPrice_current, HelperCapacityButton);
    } else {
        // A locked helper's buttons skip the wallet check, so money alone cannot make them usable.
        LockButtonOption(HelperCapacityButton);
        LockButtonOption(HelperSpeedButton);
    }
}

void UpgradeMenu::CheckPriceAndLvForAllItems() {
    SetPrice(UpgradeType::Player_Speed);
    SetPrice(UpgradeType::Player_Capacity);
    SetPrice(UpgradeType::Worker_Speed);
    SetPrice(UpgradeType::Worker_Capacity);
}

// Picks the fields of one upgrade, stores its new price and writes the labels. With a base of 100
// and 3 levels bought the price becomes 100 + 50 * 3 = 250 and the row reads "Level 4", the level
// the purchase would give. Upgrade types without a row here are ignored.
void UpgradeMenu::SetPrice(UpgradeType upgradeType) {
    std::int32_t base = 0;
    std::int32_t* current = nullptr;
    const ButtonRef* button = nullptr;
    switch (upgradeType) {
    case UpgradeType::Player_Speed:
        base = playerSpeedPrice_Base;
        current = &playerSpeedPrice_current;
        button = &PlayerSpeedButton;
        break;
    case UpgradeType::Player_Capacity:
        base = playerCapacityPrice_Base;
        current = &playerCapacityPrice_current;
        button = &PlayerCapacityButton;
        break;
    case UpgradeType::Worker_Speed:
        base = helperSpeedPrice_Base;
        current = &helperSpeedPrice_current;
        button = &HelperSpeedButton;
        break;
    case UpgradeType::Worker_Capacity:
        base = helperCapacityPrice_Base;
        current = &helperCapacityPrice_current;
        button = &HelperCapacityButton;
        break;
    default:
        return;
    }
    const std::int32_t level = storedLevel(upgradeType);
    *current = base + pricePerLevel * level;
    platform::Button* b = button->get();
    // The price is already stored by now, so it stays current even if the button is not set.
    if (b == nullptr) return;
    if (platform::UiText* price = firstChildText(b->gameObject())) price->text = std::to_string(*current);
    if (GameObject* row = rowOf(*b)) {
        if (GameObject* levelText = childNamed(*row, levelTextName)) {
            if (platform::UiText* t = textOf(*levelText)) t->text = "Level " + std::to_string(level + 1);
        }
    }
}

bool UpgradeMenu::CheckEnoughMoney(std::int32_t price, ButtonRef button) {
    platform::Button* b = button.get();
    // Having exactly the price is enough: 150 in the wallet pays for an upgrade costing 150.
    const bool enough = wallet() >= price;
    if (b == nullptr) return enough;
    b->interactable = enough;
    tintImage(b->gameObject(), enough ? white : grey);
    if (platform::UiText* text = firstChildText(b->gameObject())) text->color = enough ? white : grey;
    return enough;
}

// Hides the button and greys the rest of its row, showing the lock in its place. ShowButtonOption
// reverses these steps.
void UpgradeMenu::LockButtonOption(ButtonRef button) {
    platform::Button* b = button.get();
    if (b == nullptr) return;
    b->gameObject().setActive(false);
    b->interactable = false;
    GameObject* row = rowOf(*b);
    if (row == nullptr) return;
    tintImage(*row, grey);
    for (platform::Transform* child : row->transform().children()) {
        GameObject& go = child->gameObject();
        // The button was dealt with above, so the loop handles just its siblings.
        if (&go == &b->gameObject()) continue;
        if (go.name() == lockName) {
            go.setActive(true);
        } else if (platform::UiImage* image = go.getComponent<platform::UiImage>()) {
            // An image takes precedence over a text: a child with an image on it has that tinted,
            // and any text it holds keeps its colour.
            image->color = grey;
        } else if (platform::UiText* text = textOf(go)) {
            text->color = grey;
        }
    }
}

void UpgradeMenu::ShowButtonOption(ButtonRef button) {
    platform::Button* b = button.get();
    if (b == nullptr) return;
    b->gameObject().setActive(true);
    b->interactable = true;
    GameObject* row = rowOf(*b);
    if (row == nullptr) return;
    tintImage(*row, white);
    for (platform::Transform* child : row->transform().children()) {
        GameObject& go = child->gameObject();
        if (&go == &b->gameObject()) continue;
        if (go.name() == lockName) {
            go.setActive(false);
        } else if (platform::UiImage* image = go.getComponent<platform::UiImage>()) {
            image->color = white;
        } else if (platform::UiText* text = textOf(go)) {
            // The level label has its own colour, so it is told apart by name while other texts go
            // back to black.
            text->color = go.name() == levelTextName ? blue : black;
        }
    }
}

// Turns the button into a tick that can't be pressed. Its first child is hidden because that is
// where the price is shown.
void UpgradeMenu::CompletedButton(ButtonRef button) {
    platform::Button* b = button.get();
    if (b == nullptr) return;
    if (platform::UiImage* image = b->gameObject().getComponent<platform::UiImage>()) {
        image->sprite = TickSprite;
        image->color = white;
    }
    b->interactable = false;
    const auto& children = b->transform().children();
    if (!children.empty()) children.front()->gameObject().setActive(false);
}

// Indexes 4 to 7 stand for player speed, player capacity, helper speed and helper capacity; other
// values do nothing. The order is check the wallet, take the money, raise the level, close the
// menu.
void UpgradeMenu::UpgradeButtonPressed(std::int32_t index) {
    UpgradeType type = UpgradeType::Player_Speed;
    std::int32_t price = 0;
    switch (index) {
    case 4:
        type = UpgradeType::Player_Speed;
        price = playerSpeedPrice_current;
        break;
    case 5:
        type = UpgradeType::Player_Capacity;
        price = playerCapacityPrice_current;
        break;
    case 6:
        type = UpgradeType::Worker_Speed;
        price = helperSpeedPrice_current;
        break;
    case 7:
        type = UpgradeType::Worker_Capacity;
        price = helperCapacityPrice_current;
        break;
    default:
        return;
    }
    // The buttons of what the wallet cannot pay are not interactable; a call by name must not overdraw it.
    if (wallet() < price) return;
    GameObject* flowObject = world().findWithTag(tags::GameManager);
    MoneyManager* money = flowObject != nullptr ? flowObject->getComponent<MoneyManager>() : nullptr;
    LevelManger* level = levelManager.get();
    if (money != nullptr) money->ReduceMoney(price);
    {
        // The money paid and the level bought reach the store in one write.
        const ProgressWrite write(world());
        // Reads the stored level afresh and adds one, so a level of 2 becomes 3 and the next
        // SetPrice asks 50 more. The enclosing block ends the write before the menu closes.
        if (level != nullptr) level->SetUpgradeStatus(type, level->GetUpgradeStatus(type, false) + 1, true);
    }
    GameManager* flow = gameManager.get();
    // Falls back on the tagged object already found above when the handle from awake is empty.
    if (flow == nullptr && flowObject != nullptr) flow = flowObject->getComponent<GameManager>();
    if (flow != nullptr) flow->CloseUpgradeMenu();
}

void UpgradeMenu::TabTapped(std::int32_t index) {
    // A tap on the tab already shown changes nothing. The starting value of 1 matches neither tab,
    // so the first tap on 2 or 3 gets through.
    if (index == currentIndex) return;
    // Swaps the two tabs in one go. The selected tab's button is disabled and the other's enabled,
    // so just the hidden view can be asked for. Each part is checked for null separately, so a
    // scene lacking one still switches the rest.
    auto select = [this](platform::UiImage* on, platform::UiImage* off, GameObject* shown, GameObject* hidden) {
        if (on != nullptr) {
            on->sprite = TabOnSprite;
            if (platform::Button* b = on->gameObject().getComponent<platform::Button>()) b->interactable = false;
            // Moves the selected tab to the last place among its siblings: with 3 children under
            // the parent the index is 2, and without a parent it is 0.
            on->transform().setSiblingIndex(static_cast<int>(on->transform().parent() != nullptr
                                                                 ? on->transform().parent()->children().size()
                                                                 : 1) -
                                            1);
        }
        if (off != nullptr) {
            off->sprite = TabOffSprite;
            if (platform::Button* b = off->gameObject().getComponent<platform::Button>()) b->interactable = true;
            off->transform().setSiblingIndex(0);
        }
        if (shown != nullptr) shown->setActive(true);
        if (hidden != nullptr) hidden->setActive(false);
    };
    if (index == 2)
        select(UpgradeTab.get(), HelperTab.get(), UpgradeView.get(), HelperView.get());
    else if (index == 3)
        select(HelperTab.get(), UpgradeTab.get(), HelperView.get(), UpgradeView.get());
    currentIndex = index;
}

} // namespace bw

using bw::UpgradeMenu;
using bw::UpgradeMenu3TabBackUp;

// The two manager handles are not among these fields; awake looks them up when the scene runs.
BW_REGISTER_COMPONENT(UpgradeMenu) {
    r.field("UpgradeView", &UpgradeMenu::UpgradeView);
    r.field("HelperView", &UpgradeMenu::HelperView);
    r.field("UpgradeTab", &UpgradeMenu::UpgradeTab);
    r.field("HelperTab", &UpgradeMenu::HelperTab);
    r.field("TabOnSprite", &UpgradeMenu::TabOnSprite);
    r.field("TabOffSprite", &UpgradeMenu::TabOffSprite);
    r.field("TickSprite", &UpgradeMenu::TickSprite);
    r.field("PlayerSpeedButton", &UpgradeMenu::PlayerSpeedButton);
    r.field("PlayerCapacityButton", &UpgradeMenu::PlayerCapacityButton);
    r.field("HelperSpeedButton", &UpgradeMenu::HelperSpeedButton);
    r.field("HelperCapacityButton", &UpgradeMenu::HelperCapacityButton);
    r.field("playerSpeedPrice_Base", &UpgradeMenu::playerSpeedPrice_Base);
    r.field("playerCapacityPrice_Base", &UpgradeMenu::playerCapacityPrice_Base);
    r.field("helperSpeedPrice_Base", &UpgradeMenu::helperSpeedPrice_Base);
    r.field("helperCapacityPrice_Base", &UpgradeMenu::helperCapacityPrice_Base);
    r.field("playerSpeedPrice_current", &UpgradeMenu::playerSpeedPrice_current);
    r.field("playerCapacityPrice_current", &UpgradeMenu::playerCapacityPrice_current);
    r.field("helperSpeedPrice_current", &UpgradeMenu::helperSpeedPrice_current);
    r.field("helperCapacityPrice_current", &UpgradeMenu::helperCapacityPrice_current);
    r.field("currentIndex", &UpgradeMenu::currentIndex);
    r.op("CheckMenuItemStatus", &UpgradeMenu::CheckMenuItemStatus);
    r.op("CheckPriceAndLvForAllItems", &UpgradeMenu::CheckPriceAndLvForAllItems);
    r.op("SetPrice", &UpgradeMenu::SetPrice);
    r.op("CheckEnoughMoney", &UpgradeMenu::CheckEnoughMoney);
    r.op("LockButtonOption", &UpgradeMenu::LockButtonOption);
    r.op("ShowButtonOption", &UpgradeMenu::ShowButtonOption);
    r.op("CompletedButton", &UpgradeMenu::CompletedButton);
    r.op("UpgradeButtonPressed", &UpgradeMenu::UpgradeButtonPressed);
    r.op("TabTapped", &UpgradeMenu::TabTapped);
}

// The body is empty because the type adds no fields or operations of its own to list.
BW_REGISTER_COMPONENT(UpgradeMenu3TabBackUp) {}
