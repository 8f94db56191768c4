/*
 * Sells a list of upgrades in order, with currentOfferIndex as the one record of progress: offers
 * below it are bought, the one at it is open. SetOffer opens an offer, and each player contact
 * then starts one banknote, which lowers requiredMoney by 1 and flies to the desk. The flight that
 * brings the sum to zero calls Full, which moves the index on, applies the upgrade through
 * ExecuteUpdate and schedules SetOffer again. start uses the same ExecuteUpdate to reapply what
 * was bought earlier. isCollecting and isFull keep payments out while a note flies or no offer is
 * open.
 */
#include "upgrades/Secretary.h"

#include "core/DataManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/ProgressWrite.h"
#include "core/SoundManager.h"
#include "helpers/WorkerAI.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/Time.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"
#include "upgrades/UpgradeEffect.h"

#include <glm/glm.hpp>

#include <algorithm>

namespace bw {

using platform::GameObject;

namespace {
constexpr float nextOfferSeconds = 10.0f;
constexpr float playerTextSeconds = 4.0f;
constexpr float helperTextSeconds = 8.0f;
constexpr float zoomHoldSeconds = 1.5f;
// In the desk's local space: one unit above its origin, where the banknotes end their flight.
const glm::vec3 landing{0.0f, 1.0f, 0.0f};

// Returns null when the tagged object or its MoneyManager is missing; callers then skip the
// wallet.
MoneyManager* walletOf(const platform::World& world) {
    GameObject* go = world.findWithTag(tags::GameManager);
    return go != nullptr ? go->getComponent<MoneyManager>() : nullptr;
}

// Taking the method as a pointer lets speed and capacity upgrades share one search for the
// WorkerAI. An empty handle or an object without one is passed over.
void refresh(const Secretary::ObjectRef& character, void (WorkerAI::*update)()) {
    GameObject* go = character.get();
    if (go == nullptr) return;
    if (WorkerAI* helper = go->getComponentInChildren<WorkerAI>(true)) (helper->*update)();
}
} // namespace

void Secretary::start() {
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go;
    if (GameObject* go = world().findWithTag(tags::Player)) player = go;
    // currentOfferIndex has to hold its stored value before this runs. With 5 offers and an index
    // of 3, offers 0, 1 and 2 are applied and SetOffer opens offer 3. An index of 9 is cut to 5,
    // and a negative one applies nothing.
    const int bought = std::min<int>(currentOfferIndex, static_cast<int>(UpgradeOffers.size()));
    for (int i = 0; i < bought; ++i) ExecuteUpdate(UpgradeOffers[static_cast<std::size_t>(i)].UpgradeType, false);
    SetOffer();
}

void Secretary::showBubble(bool shown) {
    if (platform::SpriteRenderer* bubble = Bubble.get()) bubble->gameObject().setActive(shown);
    if (platform::TextLabel* text = requiredNumText.get()) text->gameObject().setActive(shown);
}

void Secretary::showRequired() {
    if (platform::TextLabel* text = requiredNumText.get()) text->text = std::to_string(requiredMoney);
}

// Opens the offer at currentOfferIndex, or closes the desk when the index lies outside the list,
// as it does after the last sale.
void Secretary::SetOffer() {
    isWaitingZoom = false;
    if (currentOfferIndex < 0 || currentOfferIndex >= static_cast<int>(UpgradeOffers.size())) {
        isFull = true;
        showBubble(false);
        return;
    }
    const UpgradeOffer& offer = UpgradeOffers[static_cast<std::size_t>(currentOfferIndex)];
    isFull = false;
    showBubble(true);
    const auto type = static_cast<std::size_t>(offer.UpgradeType);
    // The type's value is the index into BubbleSprite; a type beyond the end of the list keeps the
    // picture already shown.
    if (platform::SpriteRenderer* bubble = Bubble.get(); bubble != nullptr && type < BubbleSprite.size())
        bubble->sprite = BubbleSprite[type];
    // Counts down from the price to zero, so it holds what is still owed, not what was paid.
    requiredMoney = offer.price;
    showRequired();
    if (offer.zoomTo) {
        // The flag lets the delayed call be dropped: a first payment clears it, and
        // ZoomToNextOffer then returns without moving the camera.
        isWaitingZoom = true;
        invoke("ZoomToNextOffer", static_cast<float>(offer.zoomDelay));
    }
}

// With a price of 50 and 20 still owed it returns 30. Between offers, and after the last one,
// isFull makes it 0. The max keeps the result from going negative if requiredMoney is above the
// price.
std::int32_t Secretary::paidToGiveBack() const {
    if (isFull || currentOfferIndex < 0 || currentOfferIndex >= static_cast<int>(UpgradeOffers.size())) return 0;
    return std::max(0, UpgradeOffers[static_cast<std::size_t>(currentOfferIndex)].price - requiredMoney);
}

void Secretary::onDestroy() {
    ProgressWrite::giveBack(world(), paidToGiveBack());
}

void Secretary::ZoomToNextOffer() {
    if (!isWaitingZoom) return;
    if (auto* camera = world().findObjectOfType<MultipleTargetsCamera>())
        camera->TempZoomTo(&gameObject(), zoomHoldSeconds);
    isWaitingZoom = false;
}

void Secretary::bodyStays(const GameObject& body) {
    // isCollecting allows one banknote in the air at a time, so the length of a flight sets the
    // pace of payment.
    if (isCollecting || isFull || body.tag() != tags::Player) return;
    const MoneyManager* wallet = walletOf(world());
    if (wallet == nullptr || wallet->currentMoney <= 0) return;
    payOneBanknote();
}

// Takes one unit of money and sends a banknote for it. The payment does not depend on the picture:
// without a note template, the routine still runs and finishes the step with an empty handle.
void Secretary::payOneBanknote() {
    const GameObject* note = moneyObj.get();
    GameObject* created = nullptr;
    if (note != nullptr) {
        // The desk is the parent, so the flight can work in local positions, while the start is
        // set in world space, 2 units above the player or, with no player found, above the desk.
        created = world().instantiate(*note, &transform());
        if (created != nullptr) {
            const glm::vec3 from = player.exists() ? player->transform().position() : transform().position();
            created->transform().setPosition(from + 2.0f * platform::vecUp);
        }
    }
    // The debt and the wallet change as the note sets off; the number over the desk follows when
    // the note lands.
    requiredMoney -= 1;
    if (MoneyManager* wallet = walletOf(world())) wallet->ReduceMoney(1);
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayDropSound(1);
    // Someone who is already paying need not be shown the offer, so a pending zoom is dropped.
    isWaitingZoom = false;
    isCollecting = true;
    startRoutine(banknoteFlight(created));
}

// Moves the note in a straight line to the landing spot, one part of the way per fixed step, then
// completes the payment. The handle is resolved anew in each pass because the note may vanish
// during a wait.
platform::Routine Secretary::banknoteFlight(ObjectRef note) {
    isCollecting = true;
    const glm::vec3 start = note.exists() ? note->transform().localPosition() : landing;
    // The share of the way covered per step. With speed 30, a distance of 3 and a fixed step of
    // 0.02 s, say, it is 0.2, so the flight takes about six steps. Without a note, start equals
    // landing, and the lower bound of 1e-4 avoids a division by zero; the share is then so large
    // that one pass ends the loop.
    const float step = static_cast<float>(objectMoveSpeed) / std::max(glm::distance(start, landing), 1e-4f) *
                       platform::Time::fixedStepSeconds;
    float t = 0.0f;
    while (t <= 1.0f) {
        t += step;
        // t may pass 1 in the last step; the clamp keeps the note from overshooting.
        if (GameObject* go = note.get())
            go->transform().setLocalPosition(glm::mix(start, landing, platform::clamp01(t)));
        co_await platform::fixedStep();
    }
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Selection);
    if (GameObject* go = note.get()) {
        go->transform().setLocalPosition(landing);
        world().destroy(*go);
    }
    showRequired();
    // Runs before isCollecting is released, so Full has already set isFull by the time a new
    // contact could pay.
    if (requiredMoney <= 0) Full();
    isCollecting = false;
}

// Completes the sale of the open offer. An index outside the list ends it early, before anything
// is bought.
void Secretary::Full() {
    isWaitingZoom = true;
    const int paid = currentOfferIndex;
    if (paid < 0 || paid >= static_cast<int>(UpgradeOffers.size())) return;
    const UpgradeType type = UpgradeOffers[static_cast<std::size_t>(paid)].UpgradeType;
    // Set before the index moves on. Otherwise, during the wait for the next offer, paidToGiveBack
    // would compare that offer's price with a debt of 0 and give back its whole price.
    isFull = true;
    currentOfferIndex += 1;
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Success);
    if (SoundManager* sound = SoundManager::instance.get()) sound->PlayUpgradeSound();
    showBubble(false);
    {
        // The offer bought and the money paid for it reach the store in one write.
        const ProgressWrite write(world());
        // The index already points past the sold offer, so the level manager receives the new
        // value: selling offer 2 passes on 3.
        ExecuteUpdate(type, true);
    }
    // Runs after the last sale too; SetOffer then finds the index at the end of the list and
    // leaves the desk closed.
    invoke("SetOffer", nextOfferSeconds);
}

// Applies one upgrade. withEffect separates a purchase from a reload: when false, the level
// manager is not told, the camera stays put and no text appears, but the upgrade itself works the
// same.
void Secretary::ExecuteUpdate(UpgradeType upgradeType, bool withEffect) {
    if (withEffect) {
        if (LevelManger* level = world().findObjectOfType<LevelManger>()) level->SecretaryUpgraded(currentOfferIndex);
    }
    GameObject* p = player.get();
    // Searches again when the handle from start is empty, and keeps the result for later calls.
    if (p == nullptr) {
        if (GameObject* go = world().findWithTag(tags::Player)) player = p = go;
    }
    Player* playerControl = p != nullptr ? p->getComponent<Player>() : nullptr;
    // Shared by the six worker and cashier cases: shows the helper and floats the text over it. It
    // does nothing on a reload or when the scene has no such helper.
    auto helperEffect = [&](const ObjectRef& who, const char* text) {
        GameObject* go = who.get();
        if (!withEffect || go == nullptr) return;
        zoomTo(*go);
        announce(*go, text, helperTextSeconds);
    };
    switch (upgradeType) {
    case UpgradeType::Player_Speed:
        if (playerControl != nullptr) {
            playerControl->UpdateSpeed();
            playerControl->ChangeOutlook(PlayerOutlook::Scooter);
        }
        // The player's upgrades are announced without a camera move, unlike those of the helpers.
        if (withEffect && p != nullptr) announce(*p, "SPEED UP", playerTextSeconds);
        break;
    case UpgradeType::Player_Capacity:
        if (playerControl != nullptr) {
            playerControl->UpdateCapacity();
            playerControl->ChangeOutlook(PlayerOutlook::Car);
        }
        if (withEffect && p != nullptr) announce(*p, "CARRY MORE", playerTextSeconds);
        break;
    case UpgradeType::Worker_Speed:
        refresh(Worker, &WorkerAI::UpdateSpeed);
        helperEffect(Worker, "SPEED UP");
        break;
    case UpgradeType::Cashier_Speed:
        refresh(Cashier, &WorkerAI::UpdateSpeed);
        helperEffect(Cashier, "SPEED UP");
        break;
    case UpgradeType::Worker_Capacity:
        refresh(Worker, &WorkerAI::UpdateCapacity);
        helperEffect(Worker, "CARRY MORE");
        break;
    case UpgradeType::Cashier_Capacity:
        refresh(Cashier, &WorkerAI::UpdateCapacity);
        helperEffect(Cashier, "CARRY MORE");
        break;
    case UpgradeType::Unlock_Worker:
        // Runs on a reload as well, which is how a helper hired earlier becomes active again.
        if (GameObject* go = Worker.get()) go->setActive(true);
        helperEffect(Worker, "New Worker");
        break;
    case UpgradeType::Unlock_Cashier:
        if (GameObject* go = Cashier.get()) go->setActive(true);
        helperEffect(Cashier, "New Cashier");
        break;
    default:
        break;
    }
}

void Secretary::zoomTo(GameObject& target) {
    if (auto* camera = world().findObjectOfType<MultipleTargetsCamera>()) camera->TempZoomTo(&target, 0.0f);
}

// Floats a text effect 2 units above the target, with the template's own rotation, and has it
// destroyed after lifeSeconds. Without a template there is no announcement, but the upgrade still
// counts.
void Secretary::announce(GameObject& target, const char* text, float lifeSeconds) {
    const GameObject* proto = upgradeEffect.get();
    if (proto == nullptr) return;
    GameObject* effect = world().instantiate(*proto, target.transform().position() + 2.0f * platform::vecUp,
                                             proto->transform().localRotation());
    if (effect == nullptr) return;
    if (auto* label = effect->getComponentInChildren<UpgradeEffect>(true)) label->SetTargetAndText(&target, text);
    world().destroy(*effect, lifeSeconds);
}

// Moves only the index and applies no upgrade itself. When it runs before start, start applies the
// whole list and SetOffer leaves the desk closed.
void Secretary::UnlockedAll() {
    currentOfferIndex = static_cast<std::int32_t>(UpgradeOffers.size());
}

void Secretary::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

} // namespace bw

using bw::Secretary;

// SetOffer and ZoomToNextOffer are also called by name through invoke, so these strings and the
// ones used there have to agree. gameManager and player are left out because start finds them by
// tag.
BW_REGISTER_COMPONENT(Secretary) {
    r.field("UpgradeOffers", &Secretary::UpgradeOffers);
    r.field("BubbleSprite", &Secretary::BubbleSprite);
    r.field("Bubble", &Secretary::Bubble);
    r.field("requiredNumText", &Secretary::requiredNumText);
    r.field("Worker", &Secretary::Worker);
    r.field("Cashier", &Secretary::Cashier);
    r.field("moneyObj", &Secretary::moneyObj);
    r.field("objectMoveSpeed", &Secretary::objectMoveSpeed);
    r.field("upgradeEffect", &Secretary::upgradeEffect);
    r.field("currentOfferIndex", &Secretary::currentOfferIndex);
    r.field("requiredMoney", &Secretary::requiredMoney);
    r.field("isFull", &Secretary::isFull);
    r.field("isCollecting", &Secretary::isCollecting);
    r.field("isWaitingZoom", &Secretary::isWaitingZoom);
    r.op("SetOffer", &Secretary::SetOffer);
    r.op("ZoomToNextOffer", &Secretary::ZoomToNextOffer);
    r.op("Full", &Secretary::Full);
    r.op("ExecuteUpdate", &Secretary::ExecuteUpdate);
    r.op("UnlockedAll", &Secretary::UnlockedAll);
}
