/*
 * Runs one repeating cycle: a countdown, a ready state, a call by the player, and the countdown
 * again. Two stored values carry it across restarts: the moment of the last call and a ready flag.
 * start picks up the cycle from them, CheckCounterTime turns the stored moment into remaining
 * time, and countDown ticks it off until TMReady. CallBalloon sends the balloon and restarts the
 * cycle through SetTM, while Appear and Disappear handle the visuals through a separate routine.
 */
#include "ads/TimedMehanicManager.h"

#include "ads/BoostPop.h"
#include "ads/TMBalloon.h"
#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "platform/Collider.h"
#include "platform/Log.h"
#include "platform/MathUtil.h"
#include "platform/ParticleEffect.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/TextLabel.h"
#include "platform/World.h"
#include "production/FinishProduct.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace bw {

using platform::GameObject;

namespace {
constexpr float popSpeed = 2.0f;
constexpr float reappearSeconds = 10.0f;
constexpr float sellableCheckSeconds = 2.0f;
} // namespace

std::string TimedMehanicManager::countDownText(float seconds) {
    // Fractions of a second are cut off, not rounded: 7199.6 gives 01:59:59, 3599 gives 59:59, and
    // -1 is raised to 0 and gives 00:00.
    const int total = std::max(0, static_cast<int>(std::floor(seconds)));
    const int hours = total / 3600;
    const int minutes = total / 60 % 60;
    const int secs = total % 60;
    char text[24];
    if (hours >= 1)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hours, minutes, secs);
    else
        std::snprintf(text, sizeof text, "%02d:%02d", minutes, secs);
    return text;
}

// A clock set back puts the stored moment in the future: that is a countdown begun just now, not one
// longer than its length.
float TimedMehanicManager::remainingSeconds(double elapsed, float length) {
    // With a length of 7200, 3000 seconds elapsed leave 4200, 8000 leave 0, and -50 counts as 0
    // and leaves the full 7200.
    const double left = static_cast<double>(length) - std::max(0.0, elapsed);
    return static_cast<float>(std::clamp(left, 0.0, static_cast<double>(length)));
}

void TimedMehanicManager::start() {
    gameManager = world().findWithTag(tags::GameManager);
    prefString = lastOpenKey;
    platform::PrefsStore* prefs = world().services().prefs;
    // The ready key is tested first because TMReady leaves the stored moment in place, so both
    // keys can exist together.
    if (prefs != nullptr && prefs->hasKey(readyKey)) {
        showDisplays(false);
        startRoutine(firstAppearanceCheck());
    } else if (prefs != nullptr && prefs->hasKey(prefString)) {
        CheckCounterTime();
    } else {
        // Nothing is stored before this first wait ends, so quitting during it makes the next
        // start wait the full firstAppearTime again.
        showDisplays(false);
        startRoutine(firstAppearance());
    }
}

platform::Routine TimedMehanicManager::firstAppearance() {
    co_await platform::seconds(firstAppearTime);
    Appear();
    TMReady();
}

bool TimedMehanicManager::hasSellableStack() const {
    for (const FinishProduct* stack : world().findObjectsOfType<FinishProduct>())
        if (stack->isSellable) return true;
    return false;
}

// Polls until a sellable stack exists, because a box opened with neither such a stack nor a truck
// drops nothing.
platform::Routine TimedMehanicManager::firstAppearanceCheck() {
    while (!hasSellableStack()) co_await platform::seconds(sellableCheckSeconds);
    Appear();
    TMReady();
}

void TimedMehanicManager::CheckCounterTime() {
    platform::PrefsStore* prefs = world().services().prefs;
    const platform::DeviceClock* clock = world().services().clock;
    if (prefs == nullptr || clock == nullptr || !prefs->hasKey(prefString)) return;
    currentDate = clock->now();
    std::string error;
    const auto calledAt = platform::LocalDateTime::fromBinaryText(prefs->getString(prefString, ""), &error);
    double elapsed = 0.0;
    if (calledAt) {
        elapsed = currentDate - *calledAt;
    } else {
        platform::log().warn("the balloon's stored moment \"{}\" is unreadable ({}); its countdown starts again",
                             prefString, error);
    }
    // A moment that cannot be read or lies in the future is replaced by now, so the next start agrees.
    if (!calledAt || elapsed < 0.0) prefs->setString(prefString, currentDate.toBinaryText());
    if (elapsed > static_cast<double>(TMOpenTime)) {
        // The running countdown must stop before TMReady, or its next tick would find no time left
        // and call TMReady a second time.
        if (isCounting) {
            stopRoutine(countDown_);
            isCounting = false;
            timeRemin = 0.0f;
        }
        TMReady();
        return;
    }
    timeRemin = remainingSeconds(elapsed, TMOpenTime);
    // A running countdown reads timeRemin on its next tick and so takes over the corrected value;
    // a second routine would take off two seconds per second.
    if (!isCounting) countDown_ = startRoutine(countDown());
}

platform::Routine TimedMehanicManager::countDown() {
    isCounting = true;
    while (true) {
        // One second goes off before the text is shown, so a fresh 7200 appears first as 01:59:59.
        timeRemin -= 1.0f;
        showText(countDownText(timeRemin));
        if (timeRemin <= 0.0f) {
            TMReady();
            isCounting = false;
            co_return;
        }
        co_await platform::seconds(1.0f);
    }
}

void TimedMehanicManager::showText(const std::string& text) {
    if (GameObject* go = CountDownText.get()) {
        if (auto* label = go->getComponent<platform::TextLabel>()) label->text = text;
    }
}

void TimedMehanicManager::TMReady() {
    showText("Ready");
    isReady = true;
    // Keeps the ready state across a restart until CallBalloon deletes the key.
    if (platform::PrefsStore* prefs = world().services().prefs) prefs->setInt(readyKey, 1);
    if (GameObject* gm = gameManager.get()) {
        if (auto* flow = gm->getComponent<GameManager>()) flow->ShowParachuteButton();
    }
}

void TimedMehanicManager::bodyInside(const GameObject& body) {
    if (isReady && body.tag() == tags::Player) CallBalloon();
}

void TimedMehanicManager::onTriggerEnter(platform::Collider& other) {
    bodyInside(other.bodyObject());
}

// Staying counts like entering, so a player already standing on the spot when the countdown ends
// gets the balloon without stepping off first.
void TimedMehanicManager::onTriggerStay(platform::Collider& other) {
    bodyInside(other.bodyObject());
}

void TimedMehanicManager::CallBalloon() {
    if (!isReady) return;
    if (const GameObject* balloon = Balloon.get()) {
        const GameObject* point = BalloonPoint.get();
        // Without a landing point the balloon comes down on the spot itself.
        const glm::vec3 landing = point != nullptr ? point->transform().position() : transform().position();
        if (GameObject* copy = world().instantiate(*balloon, landing, platform::quatIdentity)) {
            copy->setActive(true);
            if (auto* flight = copy->getComponent<TMBalloon>()) flight->MoveIn(landing, num);
        }
    }
    // Clears isReady, so that the following stay events do not call another balloon.
    SetTM();
    Disappear();
    if (GameObject* gm = gameManager.get()) {
        if (auto* flow = gm->getComponent<GameManager>()) flow->HideParachuteButton();
    }
    if (platform::PrefsStore* prefs = world().services().prefs) prefs->deleteKey(readyKey);
}

void TimedMehanicManager::SetTM() {
    isReady = false;
    timeRemin = TMOpenTime;
    if (platform::PrefsStore* prefs = world().services().prefs) {
        if (const platform::DeviceClock* clock = world().services().clock) {
            currentDate = clock->now();
            prefs->setString(prefString, currentDate.toBinaryText());
        }
    }
    // The old routine has to go first, since both would count down the same timeRemin. isCounting
    // needs no reset, as the new routine sets it.
    stopRoutine(countDown_);
    countDown_ = startRoutine(countDown());
}

void TimedMehanicManager::playGlow(bool on) {
    GameObject* glow = lightEffect.get();
    if (glow == nullptr) return;
    if (on) glow->setActive(true);
    // Switching off stops the particles but leaves the object active.
    if (auto* particles = glow->getComponent<platform::ParticleEffect>()) on ? particles->Play() : particles->Stop();
}

void TimedMehanicManager::showDisplays(bool shown) {
    for (const ObjectRef& ref : {bubble, Effect}) {
        if (GameObject* go = ref.get()) go->setActive(shown);
    }
}

void TimedMehanicManager::Appear() {
    showDisplays(true);
    playGlow(true);
    // Ends a pending popSpot, whose wait would otherwise lead to another Appear. popSpot itself
    // calls Appear while pop_ still names that routine, so nothing may follow that call there.
    stopRoutine(pop_);
    pop_ = startRoutine(popSpot(false));
}

void TimedMehanicManager::Disappear() {
    playGlow(false);
    stopRoutine(pop_);
    pop_ = startRoutine(popSpot(true));
}

platform::Routine TimedMehanicManager::popSpot(bool vanish) {
    co_await boostPop(&transform(), &time(), popSpeed, vanish);
    if (!vanish) co_return;
    // After a vanish the spot returns by itself 10 seconds later, with most of the default 7200
    // seconds still to run.
    co_await platform::seconds(reappearSeconds);
    Appear();
}

void TimedMehanicManager::onApplicationPause(bool paused) {
    if (paused) return;
    // Back from a pause: the on-screen countdown is corrected from the clock.
    platform::PrefsStore* prefs = world().services().prefs;
    // Before the first balloon call there is no stored moment, so the first wait is left alone.
    if (prefs != nullptr && prefs->hasKey(prefString)) CheckCounterTime();
}

} // namespace bw

using bw::TimedMehanicManager;

BW_REGISTER_COMPONENT(TimedMehanicManager) {
    r.field("timeRemin", &TimedMehanicManager::timeRemin);
    r.field("TMOpenTime", &TimedMehanicManager::TMOpenTime);
    r.field("firstAppearTime", &TimedMehanicManager::firstAppearTime);
    r.field("num", &TimedMehanicManager::num);
    r.field("CountDownText", &TimedMehanicManager::CountDownText);
    r.field("lightEffect", &TimedMehanicManager::lightEffect);
    r.field("Balloon", &TimedMehanicManager::Balloon);
    r.field("BalloonPoint", &TimedMehanicManager::BalloonPoint);
    r.field("bubble", &TimedMehanicManager::bubble);
    r.field("Effect", &TimedMehanicManager::Effect);
    r.field("prefString", &TimedMehanicManager::prefString);
    r.field("isCounting", &TimedMehanicManager::isCounting);
    r.field("isReady", &TimedMehanicManager::isReady);
    r.field("gameManager", &TimedMehanicManager::gameManager);
    r.op("TMReady", &TimedMehanicManager::TMReady);
    r.op("SetTM", &TimedMehanicManager::SetTM);
    r.op("Appear", &TimedMehanicManager::Appear);
    r.op("Disappear", &TimedMehanicManager::Disappear);
    r.op("CheckCounterTime", &TimedMehanicManager::CheckCounterTime);
    r.op("CallBalloon", &TimedMehanicManager::CallBalloon);
}
