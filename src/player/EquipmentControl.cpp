#include "player/EquipmentControl.h"

#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "fx/PopEffect.h"
#include "platform/Collider.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/Player.h"

#include <utility>
#include <vector>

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

void EquipmentControl::CheckStatus() {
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
    currentEquip = model;
    setActive(model, true);
    Appear();
}

void EquipmentControl::Appear() {
    if (platform::ParticleEffect* glow = lightEffect.get()) glow->Play();
    stopRoutine(pop_);
    pop_ = startRoutine(popIn(currentEquip));
}

void EquipmentControl::Disappear() {
    isReady = false;
    if (platform::ParticleEffect* glow = lightEffect.get()) glow->Stop();
    stopRoutine(pop_);
    pop_ = startRoutine(popOut(currentEquip));
}

platform::Routine EquipmentControl::popIn(ObjectRef model) {
    if (GameObject* go = model.get()) {
        go->setActive(true);
        co_await popScale(&go->transform(), &time(), popSpeed);
    }
    isReady = true;
}

platform::Routine EquipmentControl::popOut(ObjectRef model) {
    if (GameObject* go = model.get()) {
        // The appear pop's first two phases, then down to nothing.
        std::vector<glm::vec3> goals{glm::vec3(0.9f, 1.2f, 0.9f), glm::vec3(1.1f, 0.9f, 1.1f), glm::vec3(0.0f)};
        co_await popThrough(&go->transform(), &time(), popSpeed, std::move(goals));
        setActive(model, false);
    }
}

void EquipmentControl::bodyEntered(const GameObject& body) {
    if (!isReady || body.tag() != tags::Player) return;
    OpenMenu();
}

void EquipmentControl::onTriggerEnter(platform::Collider& other) {
    bodyEntered(other.bodyObject());
}

void EquipmentControl::OpenMenu() {
    stopAllRoutines();
    pop_ = 0;
    if (GameManager* flow = gameManager.get()) flow->ShowEquipmentMenu(equipStatus);
}

void EquipmentControl::NewEquipmentGot() {
    Disappear();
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
