/*
 * Leads a new player through the first factory as a state machine on `step`. Each update checks
 * the condition of the current step alone and, when it is met, moves the arrow and the camera for
 * the next one; the hint line and the hand are then refreshed from the new state. Conditions are
 * read from the scene itself, such as wallet money, visible machines and the size of the money
 * pile, so other code need not report progress. CollectedMoney is the one outside call that
 * advances a step.
 */
#include "core/Tutorial.h"

#include "core/BuyZone.h"
#include "core/GameTypes.h"
#include "core/MoneyManager.h"
#include "core/MoneyZone.h"
#include "fx/Mover.h"
#include "platform/Reflection.h"
#include "platform/UiRect.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"
#include "player/ResourcesItem.h"

#include <cmath>

namespace bw {

using platform::GameObject;

namespace {
// The wallet amount that ends both step 0 and step 3.
constexpr std::int32_t firstPrice = 10;
constexpr float cameraDelay = 0.5f;

// A missing object counts as not visible, so a step waiting for it does not advance.
bool visible(const Tutorial::ObjectRef& ref) {
    const GameObject* go = ref.get();
    return go != nullptr && go->activeInHierarchy();
}

// Falls back to the world's origin when the marker is missing.
glm::vec3 positionOf(const Tutorial::ObjectRef& ref) {
    const GameObject* go = ref.get();
    return go != nullptr ? go->transform().position() : glm::vec3(0.0f);
}
} // namespace

void Tutorial::start() {
    gameFlow_ = world().findWithTag("GameManager");
    player_ = world().findWithTag("Player");
    // Shows the first line at once instead of waiting for the first update.
    showHint();
}

// Step 2 depends on the stack first and on fedMachine only when it is empty. In step 5 a
// finishPrice of 200 gives "Sell ducks until you have 200". Steps past 6 give an empty line, which
// hides the panel.
std::string Tutorial::hintFor(std::int32_t step, int carries, bool fedMachine, std::int32_t finishPrice) {
    switch (step) {
    case 0:
        return "Walk over the money to collect it";
    case 1:
        return "Stand on the yellow zone to buy a machine";
    case 2:
        if (carries == 2) return "Take the ducks to the counter";
        if (carries == 1) return "Bring it to the machine";
        return fedMachine ? "Pick up the ducks from the machine" : "Pick up plastic";
    case 3:
        return "Collect your money";
    case 4:
        return "Buy a second machine";
    case 5:
        return "Sell ducks until you have " + std::to_string(finishPrice);
    case 6:
        return "Stand on the green zone to finish the factory";
    default:
        return {};
    }
}

// A drag during the claw's entrance moves nothing, so it does not count as the first steer.
bool Tutorial::playerMaySteer() const {
    const GameObject* p = player_.get();
    const Player* controller = p != nullptr ? p->getComponent<Player>() : nullptr;
    // Without a Player component nothing can hold the steering back, so it counts as allowed.
    return controller == nullptr || controller->isGameStart;
}

// 0 nothing, 1 the raw material, 2 the product: what the top of the player's stack is.
int Tutorial::playerCarries() const {
    const GameObject* p = player_.get();
    const auto* stack = p != nullptr ? p->getComponent<CollectedResources>() : nullptr;
    // Only the last item in the list counts: plastic on top of ducks gives 1. An empty stack, a
    // vanished item or one without a ResourcesItem gives 0.
    if (stack == nullptr || stack->collectedResources.empty()) return 0;
    const GameObject* top = stack->collectedResources.back().get();
    const auto* item = top != nullptr ? top->getComponent<ResourcesItem>() : nullptr;
    if (item == nullptr) return 0;
    return item->resourcesType == ResourcesType::Plastic ? 1 : 2;
}

void Tutorial::showHint() {
    const int carries = step == 2 ? playerCarries() : 0;
    // Set when plastic is picked up, not when it is delivered; that is early enough, as the flag
    // matters only once the stack is empty again. The line goes from "Pick up plastic" to "Bring
    // it to the machine", and after the delivery to "Pick up the ducks from the machine".
    if (carries == 1) fedMachine_ = true;
    const BuyZone* zone = unlockFactory.get();
    std::string line = hintFor(step, carries, fedMachine_, zone != nullptr ? zone->requiredNum_First : 0);
    // Before the first steer the line explains the hand beside it.
    if (step == 0 && !hasSteered && hintHand.exists()) line = "Drag anywhere to walk";
    // The second test is true when the panel's state contradicts the line: shown with no text, or
    // hidden with some. It puts the panel right even if the line itself has not changed.
    if (line != hint || (hintPanel.exists() && hintPanel->activeSelf() == line.empty())) {
        hint = line;
        if (GameObject* panel = hintPanel.get()) panel->setActive(!hint.empty());
        if (const GameObject* text = hintText.get()) {
            if (platform::UiText* label = text->getComponent<platform::UiText>()) label->text = hint;
        }
    }
}

// The hand slides to and fro across its place (as a finger dragging the stick) until the first steer.
void Tutorial::moveHand() {
    GameObject* hand = hintHand.get();
    if (hand == nullptr) return;
    // A stick that is held but still centred does not count as steering.
    if (!hasSteered && world().input().joystickHeld && world().input().joystick != glm::vec2(0.0f) && playerMaySteer())
        hasSteered = true;
    if (hasSteered) {
        if (hand->activeSelf()) hand->setActive(false);
        return;
    }
    if (!hand->activeSelf()) hand->setActive(true);
    // Unscaled time keeps the hand moving while the time scale is 0.
    handTime_ += static_cast<float>(time().unscaledDeltaTime());
    if (auto* rect = hand->getComponent<platform::UiRect>()) {
        // The resting place is stored once, before the first offset; taken anew each frame, it
        // would include the last offset and the hand would drift.
        if (!handHome_) handHome_ = rect->anchoredPosition;
        // Swings 140 units to either side, one full swing in about 2.6 seconds (2π / 2.4).
        rect->anchoredPosition = *handHome_ + glm::vec2(140.0f * std::sin(handTime_ * 2.4f), 0.0f);
    }
}

// A missing wallet reads as 0, which keeps the money steps waiting.
std::int32_t Tutorial::walletMoney() const {
    const GameObject* flow = gameFlow_.get();
    const MoneyManager* wallet = flow != nullptr ? flow->getComponent<MoneyManager>() : nullptr;
    return wallet != nullptr ? wallet->currentMoney : 0;
}

// The arrow's back-and-forth motion restarts around its new place.
void Tutorial::placeArrow(glm::vec3 position) {
    GameObject* arrow = hintArrow.get();
    if (arrow == nullptr) return;
    Mover* mover = arrow->getComponent<Mover>();
    // The mover is off during the move and enabled last, so that it starts from the new position
    // and not the old one.
    if (mover != nullptr) mover->setEnabled(false);
    arrow->transform().setPosition(position);
    if (mover != nullptr) mover->setEnabled(true);
}

void Tutorial::showArrow(bool shown) {
    if (GameObject* arrow = hintArrow.get()) arrow->setActive(shown);
}

// Without a target or a camera the visit is left out, and the steps go on regardless.
void Tutorial::cameraTo(const ObjectRef& target) {
    if (!target.exists()) return;
    if (MultipleTargetsCamera* camera = world().findObjectOfType<MultipleTargetsCamera>())
        camera->TempZoomTo(target, cameraDelay);
}

void Tutorial::CollectedMoney() {
    // Ends step 2 even if the pile never reaches ten pieces. The test keeps a call in a later step
    // from setting the tutorial back.
    if (step == 2) step = 3;
}

void Tutorial::update() {
    // At most one step is passed per frame, even if the next condition already holds.
    switch (step) {
    case 0:
        if (walletMoney() >= firstPrice) {
            step = 1;
            placeArrow(positionOf(Pos_1));
            cameraTo(firstMachine);
        }
        break;
    case 1:
        // The machine becoming active in the scene is taken as the sign that it was bought.
        if (visible(firstMachine)) {
            step = 2;
            showArrow(false);
            // Called by name, so renaming the method means changing this string as well. The visit
            // falls in step 2 and does not hold it up.
            invoke("LookAtDesk", 1.0f);
        }
        break;
    case 2: {
        const MoneyZone* pile = moneyZone.get();
        // Counts the pieces in the pile, not their worth.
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
        // The same price as in the hint line, so the step ends exactly when the amount shown is
        // reached. Without a zone the tutorial stays here.
        if (zone != nullptr && walletMoney() >= zone->requiredNum_First) {
            step = 6;
            // The arrow floats two units above the zone, which needs no marker of its own.
            placeArrow(zone->transform().position() + 2.0f * platform::vecUp);
            showArrow(true);
            cameraTo(&zone->gameObject());
        }
        break;
    }
    case 6: {
        const BuyZone* zone = unlockFactory.get();
        // Step 5 needed the zone to exist, so one that is now gone or inactive means the purchase
        // is complete.
        if (zone == nullptr || !zone->gameObject().activeInHierarchy()) {
            step = 7;
            showArrow(false);
        }
        break;
    }
    default:
        break;
    }
    // Runs after the switch so that a step passed in this frame shows its new line at once.
    showHint();
    moveHand();
}

void Tutorial::LookAtDesk() {
    cameraTo(buyerDesk);
}

} // namespace bw

using bw::Tutorial;

// The progress fields are registered beside the scene settings, so `step`, `hint` and `hasSteered`
// can also be reached by name.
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
    r.field("hintPanel", &Tutorial::hintPanel);
    r.field("hintText", &Tutorial::hintText);
    r.field("hintHand", &Tutorial::hintHand);
    r.field("step", &Tutorial::step);
    r.field("hint", &Tutorial::hint);
    r.field("hasSteered", &Tutorial::hasSteered);
    r.op("CollectedMoney", &Tutorial::CollectedMoney);
    r.op("LookAtDesk", &Tutorial::LookAtDesk);
}
