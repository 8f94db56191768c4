/*
 * Runs a zone that is paid by standing in it. Trigger events set the contact flag, update() waits
 * out requireTime and then moves money from the wallet into the debt frame by frame, and the
 * payment that clears the debt calls paid(), which opens what was bought and hides the zone.
 * payingAnimation() runs alongside as decoration: it follows isDeducting and never touches the
 * amounts. awake() has to record the scene price before anything is paid, because the refund in
 * onDestroy() and the owed amount in onDisable() are measured against it. isFull marks the zone as
 * settled and shuts off further charging, storing and refunding.
 */
#include "core/BuyZone.h"

#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "core/MoneyManager.h"
#include "core/ProgressWrite.h"
#include "core/SoundManager.h"
#include "fx/AppearScript.h"
#include "helpers/Worker.h"
#include "platform/Collider.h"
#include "platform/Haptics.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/World.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace bw {

using platform::GameObject;

namespace {
constexpr int tutorialBuildIndex = 1;
constexpr float unlockZoomDelay = 1.5f;
constexpr float hintPeriodSeconds = 5.0f;
// In the zone's local space, because the notes are instantiated as its children.
const glm::vec3 moneyLanding{0.0f, 0.0f, 0.5f};

void setText(const platform::Handle<platform::TextLabel>& text, std::int32_t value) {
    if (platform::TextLabel* t = text.get()) t->text = std::to_string(value);
}

void playHaptic(platform::World& w, platform::HapticPreset preset) {
    if (platform::Haptics* h = w.services().haptics) h->play(preset);
}
} // namespace

// Resolved through the handle on each call. Gives null when the tagged object is gone or carries
// no MoneyManager, so callers check the result before using it.
MoneyManager* BuyZone::wallet() const {
    GameObject* flow = gameFlow_.get();
    return flow != nullptr ? flow->getComponent<MoneyManager>() : nullptr;
}

void BuyZone::awake() {
    scenePrice_ = requiredNum_First;
}

// With a scene price of 100 and 30 still owed, 70 goes back. The floor of 0 covers a debt set
// above the scene price, which would otherwise take money from the wallet. The completing zone
// gives 0 because its remaining debt is stored instead, and counting both would credit the money
// twice.
std::int32_t BuyZone::paidToGiveBack() const {
    if (isFull || UnlockFactory) return 0;
    return std::max(0, scenePrice_ - requiredNum_First);
}

void BuyZone::storeOwed() {
    if (!UnlockFactory || isFull) return;
    if (LevelManger* level = world().findObjectOfType<LevelManger>()) level->FactoryAmountUpdated(requiredNum_First);
}

void BuyZone::onApplicationQuit() {
    storeOwed();
}

// The comparison with the scene price keeps an untouched zone from being stored: at a price of 500
// with 500 owed the result is 0, with 320 owed it is 320.
std::int32_t BuyZone::owedOnLeaving() {
    return UnlockFactory && !isFull && requiredNum_First < scenePrice_ ? requiredNum_First : 0;
}

// Stricter than the calls in PlayerLeft() and onApplicationQuit(), which store the debt even when
// nothing has been paid yet.
void BuyZone::onDisable() {
    if (owedOnLeaving() > 0) storeOwed();
}

// Runs for paid zones too; paidToGiveBack() is 0 for them because paid() sets isFull first.
void BuyZone::onDestroy() {
    ProgressWrite::giveBack(world(), paidToGiveBack());
}

// The handles and numOfInput have to be set before showNumbers(), which reads both to choose icons
// and to decide whether a second price is shown.
void BuyZone::start() {
    gameFlow_ = world().findWithTag(tags::GameManager);
    player_ = world().findWithTag(tags::Player);
    numOfInput = secondType != ResourcesType::None ? 2 : 1;
    if (numOfInput == 1) {
        if (platform::SpriteRenderer* bubble = secondBubble.get()) bubble->gameObject().setActive(false);
    }
    showNumbers();
    if (UnlockFactory && world().activeSceneBuildIndex() != tutorialBuildIndex) startRoutine(affordabilityHint());
}

void BuyZone::showNumbers() {
    setText(numText_first, requiredNum_First);
    if (UnlockFactory) return;
    GameObject* flowObject = gameFlow_.get();
    GameManager* flow = flowObject != nullptr ? flowObject->getComponent<GameManager>() : nullptr;
    // An item kind without a valid table index, or a scene without a GameManager, yields an empty
    // sprite name instead of an out-of-range read.
    auto icon = [flow](ResourcesType kind) -> std::string {
        const int i = itemTableIndex(kind);
        if (flow == nullptr || i < 0 || i >= static_cast<int>(flow->BubbleWithSpace.size())) return {};
        return flow->BubbleWithSpace[static_cast<std::size_t>(i)];
    };
    if (numOfInput == 2) {
        setText(numText_second, requiredNum_Second);
        if (platform::SpriteRenderer* b = secondBubble.get()) b->sprite = icon(secondType);
    }
    if (platform::SpriteRenderer* b = firstBubble.get()) b->sprite = icon(firstType);
}

// The tag is read from the object owning the collider's body, not from the collider itself, so a
// collider on a child part of the player counts as well.
void BuyZone::onTriggerEnter(platform::Collider& other) {
    if (other.bodyObject().tag() == tags::Player) PlayerEntered();
}

void BuyZone::onTriggerExit(platform::Collider& other) {
    if (other.bodyObject().tag() == tags::Player) PlayerLeft();
}

void BuyZone::PlayerEntered() {
    isInContact = true;
    contactTime = 0.0f;
}

// Unlike Stopdeduct(), this also clears the contact and the animation speed-up, so the next visit
// waits the full requireTime again and its notes start slowly.
void BuyZone::PlayerLeft() {
    collectSpeedAdj = 1.0f;
    isInContact = false;
    isDeducting = false;
    contactTime = 0.0f;
    deductAmount = 1.0f;
    storeOwed();
}

// The routine checks isDeducting only between notes, so one from an earlier payment may still be
// finishing its flight. It then sees the flag set again and carries on; starting a second one
// would put two streams of notes in the air.
void BuyZone::StartDeduct() {
    isDeducting = true;
    if (!animating_) startRoutine(payingAnimation());
}

// Leaves isInContact and contactTime alone, so a player who is still inside resumes paying without
// waiting again, but at the starting rate of 1 per frame.
void BuyZone::Stopdeduct() {
    isDeducting = false;
    deductAmount = 1.0f;
}

void BuyZone::update() {
    MoneyManager* w = wallet();
    // An empty wallet also halts the contact timer: time spent inside without money does not count
    // toward requireTime.
    if (isFull || w == nullptr || w->currentMoney <= 0) return;
    if (isDeducting) {
        deductAmount += time().deltaTime();
        // deductAmount starts at 1 and grows by the seconds spent paying, so at 3.4 a frame takes
        // 3. Capping it at the debt keeps the last payment exact: with 2 owed, only 2 is taken.
        std::int32_t amount = std::min(static_cast<std::int32_t>(std::trunc(deductAmount)), requiredNum_First);
        // The second cap keeps the wallet from going below zero: with 3 due and 1 in hand, 1 is
        // paid.
        if (w->currentMoney <= amount) amount = w->currentMoney;
        requiredNum_First -= amount;
        w->ReduceMoney(amount);
        setText(numText_first, requiredNum_First);
        // Tested before the empty wallet, so spending the last coin on the last of the debt
        // completes the zone instead of pausing it.
        if (requiredNum_First <= 0) {
            Stopdeduct();
            paid();
        } else if (w->currentMoney <= 0) {
            // The player still stands inside: paying resumes on the first frame with money.
            Stopdeduct();
            // Storing at the pause rather than on each paying frame keeps the writes few; for
            // other zones the call does nothing.
            storeOwed();
        }
        return;
    }
    if (!isInContact) return;
    // The frame that reaches requireTime only finishes the wait. The next one calls StartDeduct(),
    // and money first moves on the frame after that.
    if (contactTime < requireTime) {
        contactTime += time().deltaTime();
        return;
    }
    StartDeduct();
}

// One banknote at a time flies from the player into the zone while it is being paid; only a picture.
platform::Routine BuyZone::payingAnimation() {
    animating_ = true;
    float speed = 0.0f;
    while (isDeducting) {
        // Each note multiplies the factor by 0.95, so notes speed up. At the default
        // objectMoveSpeed of 30 the first flies at 1 / 0.95 * 30 * 0.5, about 15.8 units per
        // second. After 90 notes the factor falls below 0.01 and the speed stays at about 1500,
        // which keeps the division bounded.
        if (collectSpeedAdj >= 0.01f) {
            collectSpeedAdj *= collectSpeedMargin;
            speed = (1.0f / collectSpeedAdj) * static_cast<float>(objectMoveSpeed) * 0.5f;
        }
        const GameObject* original = moneyObj.get();
        GameObject* p = player_.get();
        // Without a template or a player the pictures stop, while update() goes on charging.
        if (original == nullptr || p == nullptr) break;
        GameObject* note = world().instantiate(*original, &transform());
        note->transform().setPosition(p->transform().position() + 0.5f * platform::vecUp);
        // The routine is suspended between frames and the note may be destroyed meanwhile. The
        // handle then reports it gone, whereas the raw pointer would dangle.
        platform::Handle<GameObject> h(note);
        // Read back after placing the note in world space, so that start, mid and the landing
        // point share the zone's local space.
        const glm::vec3 start = note->transform().localPosition();
        // The path is two straight legs meeting at a peak 1.5 above the halfway point.
        const glm::vec3 mid = 0.5f * (start + moneyLanding) + glm::vec3(0.0f, 1.5f, 0.0f);
        for (const auto& [from, to] : {std::pair{start, mid}, std::pair{mid, moneyLanding}}) {
            // The minimum length avoids dividing by zero when both ends of a leg coincide.
            const float length = std::max(glm::distance(from, to), 1e-3f);
            for (float t = 0.0f; t <= 1.0f;) {
                // Dividing by the length gives both legs the same speed. The step is a fixed one
                // per frame, and t may pass 1, so the clamp below makes the leg end exactly on its
                // target.
                t += speed * platform::Time::fixedStepSeconds / length;
                if (!h.exists()) break;
                h->transform().setLocalPosition(glm::mix(from, to, platform::clamp01(t)));
                co_await platform::endOfFrame();
            }
        }
        if (GameObject* done = h.get()) {
            done->transform().setLocalPosition(moneyLanding);
            playHaptic(world(), platform::HapticPreset::Selection);
            if (SoundManager* sound = SoundManager::instance.get()) sound->PlayDropSound(1);
            world().destroy(*done);
        }
    }
    // Cleared on every way out of the loop, otherwise StartDeduct() would not start the animation
    // again.
    animating_ = false;
}

void BuyZone::paid() {
    // Everything a paid zone records (the unlocked objects one by one, or the completion) reaches the
    // file as one write with the wallet: a process killed halfway would otherwise leave an unlock index
    // pointing between buy zones (the restored factory would show none), or keep the purchase and give
    // back the money paid for it.
    const ProgressWrite write(world());
    // Set before anything is unlocked or hidden, so callbacks triggered by the steps below find
    // nothing left to store or give back.
    isFull = true;
    LevelManger* level = world().findObjectOfType<LevelManger>();
    SoundManager* sound = SoundManager::instance.get();
    if (UnlockFactory) {
        if (level != nullptr) level->FactoryUnlocked();
        if (GameObject* flowObject = gameFlow_.get()) {
            if (GameManager* flow = flowObject->getComponent<GameManager>()) flow->Win();
        }
        if (GameObject* p = player_.get()) {
            if (Player* controller = p->getComponent<Player>()) controller->Win();
        }
        gameObject().setActive(false);
        if (sound != nullptr) sound->PlayWinSound();
        return;
    }
    if (sound != nullptr) sound->PlayUnlockSound();
    if (isUnlockWorker) {
        if (const GameObject* original = workerObj.get()) {
            GameObject* operatorObject = world().instantiate(*original, transform().position(), platform::quatIdentity);
            Worker* op = operatorObject != nullptr ? operatorObject->getComponentInChildren<Worker>(true) : nullptr;
            if (op != nullptr) op->SetWorkPos(walkPos, workerRotation, workPose, TargetMachine);
        }
    } else {
        // Empty references are skipped. Each object is active before the level manager hears of
        // it, and one without an AppearScript is still reported.
        for (const ObjectRef& ref : UnlockObjs) {
            GameObject* go = ref.get();
            if (go == nullptr) continue;
            go->setActive(true);
            if (AppearScript* appear = go->getComponent<AppearScript>()) appear->setEnabled(true);
            if (level != nullptr) level->ObjectUnlocked(ref);
        }
        if (MultipleTargetsCamera* camera = world().findObjectOfType<MultipleTargetsCamera>()) {
            // Only the first two entries steer the camera; with an empty list it stays where it
            // is.
            if (ZoomObjs.size() >= 2)
                camera->TempZoomToDouble(ZoomObjs[0], ZoomObjs[1], unlockZoomDelay);
            else if (ZoomObjs.size() == 1)
                camera->TempZoomTo(ZoomObjs[0], unlockZoomDelay);
        }
    }
    gameObject().setActive(false);
}

// A factory-completing zone shows itself once, as soon as the wallet can pay it.
platform::Routine BuyZone::affordabilityHint() {
    while (true) {
        MoneyManager* w = wallet();
        // The wallet must hold more than the debt: with 100 owed, 100 keeps the routine waiting
        // and 101 ends it. The test repeats every 5 seconds, so the hint can lag behind the money
        // by that long.
        if (w != nullptr && requiredNum_First < w->currentMoney) {
            if (MultipleTargetsCamera* camera = world().findObjectOfType<MultipleTargetsCamera>())
                camera->TempZoomTo(&gameObject(), unlockZoomDelay);
            enoughChecked = true;
            co_return;
        }
        co_await platform::seconds(hintPeriodSeconds);
    }
}

void BuyZone::Appear() {
    startRoutine(grow());
}

// Goes from whatever scale the zone has now to 1 in about 0.2 seconds (5 per second). Capping t at
// 1 makes the last step land exactly on full size, before the haptic plays.
platform::Routine BuyZone::grow() {
    const glm::vec3 from = transform().localScale();
    for (float t = 0.0f; t < 1.0f;) {
        t = std::min(1.0f, t + 5.0f * time().deltaTime());
        transform().setLocalScale(glm::mix(from, glm::vec3(1.0f), t));
        co_await platform::nextFrame();
    }
    playHaptic(world(), platform::HapticPreset::Success);
}

} // namespace bw

using bw::BuyZone;

// The strings are the names that scenes use, so a changed spelling breaks the link to existing
// scene data. scenePrice_ and animating_ stay unregistered because the zone derives them itself.
BW_REGISTER_COMPONENT(BuyZone) {
    r.op("owedOnLeaving", &BuyZone::owedOnLeaving);
    r.field("requiredNum_First", &BuyZone::requiredNum_First);
    r.field("firstType", &BuyZone::firstType);
    r.field("secondType", &BuyZone::secondType);
    r.field("requiredNum_Second", &BuyZone::requiredNum_Second);
    r.field("numText_first", &BuyZone::numText_first);
    r.field("numText_second", &BuyZone::numText_second);
    r.field("firstBubble", &BuyZone::firstBubble);
    r.field("secondBubble", &BuyZone::secondBubble);
    r.field("UnlockObjs", &BuyZone::UnlockObjs);
    r.field("ZoomObjs", &BuyZone::ZoomObjs);
    r.field("isUnlockWorker", &BuyZone::isUnlockWorker);
    r.field("workerObj", &BuyZone::workerObj);
    r.field("walkPos", &BuyZone::walkPos);
    r.field("workerRotation", &BuyZone::workerRotation);
    r.field("workPose", &BuyZone::workPose);
    r.field("TargetMachine", &BuyZone::TargetMachine);
    r.field("UnlockFactory", &BuyZone::UnlockFactory);
    r.field("moneyObj", &BuyZone::moneyObj);
    r.field("objectMoveSpeed", &BuyZone::objectMoveSpeed);
    r.field("numOfInput", &BuyZone::numOfInput);
    r.field("isFull", &BuyZone::isFull);
    r.field("isInContact", &BuyZone::isInContact);
    r.field("contactTime", &BuyZone::contactTime);
    r.field("isDeducting", &BuyZone::isDeducting);
    r.field("deductAmount", &BuyZone::deductAmount);
    r.field("collectSpeedAdj", &BuyZone::collectSpeedAdj);
    r.field("enoughChecked", &BuyZone::enoughChecked);
    r.op("StartDeduct", &BuyZone::StartDeduct);
    r.op("Stopdeduct", &BuyZone::Stopdeduct);
    r.op("Appear", &BuyZone::Appear);
    r.op("PlayerEntered", &BuyZone::PlayerEntered);
    r.op("PlayerLeft", &BuyZone::PlayerLeft);
}
