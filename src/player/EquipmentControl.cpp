/*
 * Runs the vehicle offer at a spot as a cycle. CheckStatus reads the stored upgrades, shows one
 * model and records the best vehicle owned; once isReady is set, a body with the player tag opens
 * the menu with that status. NewEquipmentGot hides the model and schedules CheckStatus again, so
 * the new upgrade has to be stored by then.
 */
#include "player/EquipmentControl.h"

#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "fx/SpotPop.h"
#include "platform/Collider.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/Player.h"

namespace bw {

using platform::GameObject;

namespace {
void setActive(const EquipmentControl::ObjectRef& ref, bool active) {
    if (GameObject* go = ref.get()) go->setActive(active);
}
} // namespace

void EquipmentControl::start() {
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    levelManger = world().findObjectOfType<LevelManger>();
    if (GameObject* go = world().findWithTag(tags::Player)) player = go->getComponent<Player>();
    CheckStatus();
}

// Tests from the highest vehicle down, and equipStatus is what is owned, not what is offered: with
// only the scooter stored, the first three tests fail and the trolley is shown with status
// Scooter. Without a level manager nothing counts as owned, so the scooter is offered.
void EquipmentControl::CheckStatus() {
    // All are hidden first, since show only switches a model on.
    setActive(Scooter, false);
    setActive(Trolley, false);
    setActive(Car, false);
    LevelManger* level = levelManger.get();
    auto owns = [level](UpgradeType t) { return level != nullptr && level->GetUpgradeStatus(t, false) > 0; };
    if (owns(UpgradeType::Unlock_Liftfork)) {
        equipStatus = EquipStatus::Liftfork;
        isReady = false;
        currentEquip.reset();
    } else if (owns(UpgradeType::Unlock_Trolley)) {
        show(Car, EquipStatus::Trolley);
    } else if (!owns(UpgradeType::Unlock_Scooter)) {
        show(Scooter, EquipStatus::None);
    } else {
        show(Trolley, EquipStatus::Scooter);
    }
}

void EquipmentControl::show(const ObjectRef& model, EquipStatus owned) {
    equipStatus = owned;
    // Must be set before Appear, which pops in whatever currentEquip holds.
    currentEquip = model;
    setActive(model, true);
    Appear();
}

void EquipmentControl::Appear() {
    if (platform::ParticleEffect* glow = lightEffect.get()) glow->Play();
    pop_.appear(*this, currentEquip, popSpeed, isReady);
}

void EquipmentControl::Disappear() {
    if (platform::ParticleEffect* glow = lightEffect.get()) glow->Stop();
    pop_.disappear(*this, currentEquip, popSpeed, isReady);
}

void EquipmentControl::bodyEntered(const GameObject& body) {
    if (!isReady || body.tag() != tags::Player) return;
    OpenMenu();
}

void EquipmentControl::onTriggerEnter(platform::Collider& other) {
    bodyEntered(other.bodyObject());
}

void EquipmentControl::OpenMenu() {
    // This also stops a pop still running on this component, so pop_ has to drop its record of it.
    stopAllRoutines();
    pop_.forget();
    if (GameManager* flow = gameManager.get()) flow->ShowEquipmentMenu(equipStatus);
}

void EquipmentControl::NewEquipmentGot() {
    Disappear();
    // Two calls within 10 s leave one pending CheckStatus, timed from the later call.
    cancelInvoke("CheckStatus");
    invoke("CheckStatus", nextOfferSeconds);
}

} // namespace bw

using bw::EquipmentControl;

BW_REGISTER_COMPONENT(EquipmentControl) {
    r.field("isReady", &EquipmentControl::isReady);
    r.field("gameManager", &EquipmentControl::gameManager);
    r.field("levelManger", &EquipmentControl::levelManger);
    r.field("player", &EquipmentControl::player);
    r.field("lightEffect", &EquipmentControl::lightEffect);
    r.field("Scooter", &EquipmentControl::Scooter);
    r.field("Trolley", &EquipmentControl::Trolley);
    r.field("Car", &EquipmentControl::Car);
    r.field("equipStatus", &EquipmentControl::equipStatus);
    r.field("currentEquip", &EquipmentControl::currentEquip);
    r.op("CheckStatus", &EquipmentControl::CheckStatus);
    r.op("OpenMenu", &EquipmentControl::OpenMenu);
    r.op("NewEquipmentGot", &EquipmentControl::NewEquipmentGot);
    r.op("Appear", &EquipmentControl::Appear);
    r.op("Disappear", &EquipmentControl::Disappear);
}
