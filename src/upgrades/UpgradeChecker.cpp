/*
 * Times how long the player stands on an upgrade spot and opens the upgrade menu once the wait is
 * over. The trigger handlers pass the touching body to the enter, stay and leave steps, while
 * update advances the clock they share. Separately, a hint check arms a delayed camera zoom onto
 * the spot, which opening the menu calls off.
 */
#include "upgrades/UpgradeChecker.h"

#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "platform/Collider.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"

namespace bw {

using platform::GameObject;

void UpgradeChecker::start() {
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    levelManager = world().findObjectOfType<LevelManger>();
}

void UpgradeChecker::update() {
    // The clock stops at the first value at or past requireTime; bodyStays resets it when the menu
    // opens.
    if (isInContact && contactTime < requireTime) contactTime += time().deltaTime();
}

void UpgradeChecker::bodyEntered(const GameObject& body) {
    if (body.tag() != tags::Player) return;
    isInContact = true;
    contactTime = 0.0f;
}

void UpgradeChecker::bodyLeft(const GameObject& body) {
    // Only the player's leaving ends the visit; clearing isMenuShow lets the next visit open the
    // menu after a full wait.
    if (body.tag() != tags::Player) return;
    isInContact = false;
    isMenuShow = false;
    contactTime = 0.0f;
}

void UpgradeChecker::bodyStays(const GameObject& body) {
    if (isMenuShow || !isInContact || contactTime < requireTime || body.tag() != tags::Player) return;
    // With the zoom cancelled its flag must fall too, or StartHintCheck would refuse to arm
    // another.
    cancelInvoke("StartZoom");
    inHintCounting = false;
    isMenuShow = true;
    contactTime = 0.0f;
    if (GameManager* flow = gameManager.get()) flow->ShowUpgradeMenu();
}

bool UpgradeChecker::CheckIfUpgradeAvailable() {
    LevelManger* level = levelManager.get();
    if (level == nullptr) return false;
    auto lv = [level](UpgradeType t) { return level->GetUpgradeStatus(t, false); };
    if (lv(UpgradeType::Player_Speed) <= 0 || lv(UpgradeType::Player_Capacity) <= 0) return true;
    // Helper upgrades count only once the helper is unlocked: with both player levels at 1 and
    // Unlock_Worker at 0 the answer is false.
    return lv(UpgradeType::Unlock_Worker) > 0 &&
           (lv(UpgradeType::Worker_Speed) <= 0 || lv(UpgradeType::Worker_Capacity) <= 0);
}

void UpgradeChecker::StartHintCheck() {
    if (inHintCounting || !CheckIfUpgradeAvailable()) return;
    inHintCounting = true;
    invoke("StartZoom", hintTime);
}

void UpgradeChecker::StartZoom() {
    inHintCounting = false;
    const GameManager* flow = gameManager.get();
    // A hint that comes due after a win is dropped.
    if (flow != nullptr && flow->isWin) return;
    if (auto* camera = world().findObjectOfType<MultipleTargetsCamera>()) camera->TempZoomTo(&gameObject(), 0.0f);
}

void UpgradeChecker::onTriggerEnter(platform::Collider& other) {
    bodyEntered(other.bodyObject());
}

void UpgradeChecker::onTriggerStay(platform::Collider& other) {
    bodyStays(other.bodyObject());
}

void UpgradeChecker::onTriggerExit(platform::Collider& other) {
    bodyLeft(other.bodyObject());
}

} // namespace bw

using bw::UpgradeChecker;

BW_REGISTER_COMPONENT(UpgradeChecker) {
    r.field("isInContact", &UpgradeChecker::isInContact);
    r.field("contactTime", &UpgradeChecker::contactTime);
    r.field("isMenuShow", &UpgradeChecker::isMenuShow);
    r.field("inHintCounting", &UpgradeChecker::inHintCounting);
    r.field("gameManager", &UpgradeChecker::gameManager);
    r.field("levelManager", &UpgradeChecker::levelManager);
    r.op("CheckIfUpgradeAvailable", &UpgradeChecker::CheckIfUpgradeAvailable);
    r.op("StartHintCheck", &UpgradeChecker::StartHintCheck);
    r.op("StartZoom", &UpgradeChecker::StartZoom);
}
