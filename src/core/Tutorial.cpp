#include "core/Tutorial.h"

#include "core/BuyZone.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "core/Partner.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"

namespace bw {

using platform::GameObject;

namespace {
constexpr std::int32_t firstPrice = 10;
constexpr float cameraDelay = 0.5f;

bool visible(const Tutorial::ObjectRef& ref) {
    const GameObject* go = ref.get();
    return go != nullptr && go->activeInHierarchy();
}

glm::vec3 positionOf(const Tutorial::ObjectRef& ref) {
    const GameObject* go = ref.get();
    return go != nullptr ? go->transform().position() : glm::vec3(0.0f);
}
} // namespace

void Tutorial::start() {
    gameFlow_ = world().findWithTag("GameManager");
    player_ = world().findWithTag("Player");
}

std::int32_t Tutorial::walletMoney() const {
    const GameObject* flow = gameFlow_.get();
    const MoneyManager* wallet = flow != nullptr ? flow->getComponent<MoneyManager>() : nullptr;
    return wallet != nullptr ? wallet->currentMoney : 0;
}

// The arrow's back-and-forth motion restarts around its new place.
void Tutorial::placeArrow(glm::vec3 position) {
    GameObject* arrow = hintArrow.get();
    if (arrow == nullptr) return;
    platform::Component* mover = Partner::on(*arrow, "Mover");
    if (mover != nullptr) mover->setEnabled(false);
    arrow->transform().setPosition(position);
    if (mover != nullptr) mover->setEnabled(true);
}

void Tutorial::showArrow(bool shown) {
    if (GameObject* arrow = hintArrow.get()) arrow->setActive(shown);
}

void Tutorial::cameraTo(const ObjectRef& target) {
    if (!target.exists()) return;
    if (MultipleTargetsCamera* camera = world().findObjectOfType<MultipleTargetsCamera>())
        camera->TempZoomTo(target, cameraDelay);
}

void Tutorial::CollectedMoney() {
    if (step == 2) step = 3;
}

void Tutorial::update() {
    switch (step) {
    case 0:
        if (walletMoney() >= firstPrice) {
            step = 1;
            placeArrow(positionOf(Pos_1));
            cameraTo(firstMachine);
        }
        break;
    case 1:
        if (visible(firstMachine)) {
            step = 2;
            showArrow(false);
            invoke("LookAtDesk", 1.0f);
        }
        break;
    case 2: {
        const MoneyZone* pile = moneyZone.get();
        if (pile != nullptr && pile->moneys.size() >= 10) {
            step = 3;
            placeArrow(positionOf(Pos_3));
            showArrow(true);
            cameraTo(&pile->gameObject());
        }
        break;
    }
    case 3:
        if (walletMoney() >= firstPrice) {
            step = 4;
            placeArrow(positionOf(Pos_4));
            cameraTo(secondMachine);
        }
        break;
    case 4:
        if (visible(secondMachine)) {
            step = 5;
            showArrow(false);
        }
        break;
    case 5: {
        const BuyZone* zone = unlockFactory.get();
        if (zone != nullptr && walletMoney() >= zone->requiredNum_First) {
            step = 6;
            placeArrow(zone->transform().position() + 2.0f * platform::vecUp);
            showArrow(true);
            cameraTo(&zone->gameObject());
        }
        break;
    }
    case 6: {
        const BuyZone* zone = unlockFactory.get();
        if (zone == nullptr || !zone->gameObject().activeInHierarchy()) {
            step = 7;
            showArrow(false);
        }
        break;
    }
    default:
        break;
    }
}

void Tutorial::LookAtDesk() {
    cameraTo(buyerDesk);
}

} // namespace bw

using bw::Tutorial;

BW_REGISTER_COMPONENT(Tutorial) {
    r.field("hintArrow", &Tutorial::hintArrow);
    r.field("Pos_1", &Tutorial::Pos_1);
    r.field("Pos_2", &Tutorial::Pos_2);
    r.field("Pos_3", &Tutorial::Pos_3);
    r.field("Pos_4", &Tutorial::Pos_4);
    r.field("firstMachine", &Tutorial::firstMachine);
    r.field("secondMachine", &Tutorial::secondMachine);
    r.field("buyerDesk", &Tutorial::buyerDesk);
    r.field("moneyZone", &Tutorial::moneyZone);
    r.field("unlockFactory", &Tutorial::unlockFactory);
    r.field("step", &Tutorial::step);
    r.op("CollectedMoney", &Tutorial::CollectedMoney);
    r.op("LookAtDesk", &Tutorial::LookAtDesk);
}
