/*
 * Switches one component between two routines: the cycle that shows and hides the button, and the
 * countdown of a double-pay period. StartDoubleIncome() stops the first and starts the second, and
 * StopDoubleIncome() does the reverse. A tap leaves a handle to this button with the AdsManager,
 * whose reward comes back through RVPlaySucessFinish(). The double pay itself is a flag written on
 * counters and trucks at both ends of the period.
 */
#include "ads/RVDoubleIncomeControl.h"

#include "ads/AdsManager.h"
#include "fx/BiggerAndSmaller.h"
#include "platform/Button.h"
#include "platform/Reflection.h"
#include "platform/UiImage.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "sales/CustomerPoint.h"
#include "sales/TruckControl.h"

#include <cstdio>

namespace bw {

using platform::GameObject;

namespace {
constexpr int firstFactoryBuildIndex = 1;

void setActive(const RVDoubleIncomeControl::ObjectRef& ref, bool active) {
    if (GameObject* go = ref.get()) go->setActive(active);
}
} // namespace

std::string RVDoubleIncomeControl::countDownText(std::int32_t seconds) {
    if (seconds < 0) seconds = 0;
    // 125 seconds give "02:05" and 6000 give "100:00". The largest 32-bit value needs eight digits
    // for the minutes, so 16 characters hold every result.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

void RVDoubleIncomeControl::start() {
    // In the scene with build index 1 the cycle is not started, so the button keeps the look the
    // scene gives it.
    if (world().activeSceneBuildIndex() != firstFactoryBuildIndex) startRoutine(appearance());
}

// The same wait stands at both ends of the loop. With the default times the button first shows
// after 60 seconds, pulses for 4, stays still for 6 and comes back 120 seconds after hiding.
platform::Routine RVDoubleIncomeControl::appearance() {
    while (true) {
        co_await platform::seconds(static_cast<float>(appearTime));
        Appear();
        co_await platform::seconds(static_cast<float>(effectTime));
        StopEffect();
        co_await platform::seconds(static_cast<float>(displayTime - effectTime));
        Disappear();
        co_await platform::seconds(static_cast<float>(appearTime));
    }
}

// Switches components and leaves the object active, since the routines of this class belong to a
// component on that same object.
void RVDoubleIncomeControl::setFace(bool imageOn, bool buttonOn) {
    // A label drawn on the button's own face comes and goes with its picture.
    if (auto* image = gameObject().getComponent<platform::UiImage>()) image->setEnabled(imageOn);
    if (auto* label = gameObject().getComponent<platform::UiText>()) label->setEnabled(imageOn);
    if (auto* button = gameObject().getComponent<platform::Button>()) button->setEnabled(buttonOn);
}

void RVDoubleIncomeControl::Appear() {
    isReady = true;
    setFace(true, true);
    if (BiggerAndSmaller* pulse = getComponent<BiggerAndSmaller>()) pulse->setEnabled(true);
}

void RVDoubleIncomeControl::StopEffect() {
    if (BiggerAndSmaller* pulse = getComponent<BiggerAndSmaller>()) {
        pulse->stopAllRoutines();
        pulse->setEnabled(false);
    }
    // The pulse can be cut off at any size, so the normal scale is put back.
    transform().setLocalScale(glm::vec3(1.0f));
}

void RVDoubleIncomeControl::Disappear() {
    setFace(false, false);
}

void RVDoubleIncomeControl::RVDoubleIncomeTapped() {
    AdsManager* ads = AdsManager::instance.get();
    if (!isReady || ads == nullptr || !ads->IfRVReady()) return;
    ads->ShowRV(RVType::DoubleIncome);
    ads->currentRVDBcontroller = this;
}

void RVDoubleIncomeControl::RVPlaySucessFinish() {
    isReady = false;
    StartDoubleIncome();
}

void RVDoubleIncomeControl::StartDoubleIncome() {
    // Ends the appearance cycle, whose next step could otherwise hide the picture in the middle of
    // the period.
    stopAllRoutines();
    // The picture stays visible during the period, but the button takes no taps.
    setFace(true, false);
    StopEffect();
    setActive(mapButton, false);
    setActive(CountDownObj, true);
    timeRemain = activateTime;
    running_ = true;
    startRoutine(countDown());
    setDoubleIncomeEverywhere(true);
}

platform::Routine RVDoubleIncomeControl::countDown() {
    while (true) {
        // Subtracts before the first wait: from 180 the display opens at 02:59, and the period
        // ends 179 seconds later.
        timeRemain -= 1;
        if (GameObject* go = CountDownText.get()) {
            if (auto* text = go->getComponent<platform::UiText>()) text->text = countDownText(timeRemain);
        }
        if (timeRemain <= 0) {
            StopDoubleIncome();
            // StopDoubleIncome() has stopped this routine along with the others, so no further
            // step belongs after it.
            co_return;
        }
        co_await platform::seconds(1.0f);
    }
}

void RVDoubleIncomeControl::StopDoubleIncome() {
    // Every counter and truck, the inactive ones too: one hidden at this moment (a truck away at the door)
    // would otherwise go on paying double with no period running.
    setDoubleIncomeEverywhere(false);
    running_ = false;
    stopAllRoutines();
    setActive(mapButton, true);
    setActive(CountDownObj, false);
    Disappear();
    // Has to come after stopAllRoutines(), which would end the new cycle too.
    startRoutine(appearance());
}

// The flags are set, not counted, so periods do not add up: one stop ends double pay however often
// it was started.
void RVDoubleIncomeControl::setDoubleIncomeEverywhere(bool on) {
    for (GameObject* go : world().liveObjects()) {
        if (CustomerPoint* counter = go->getComponent<CustomerPoint>()) counter->isDoubleIncome = on;
        if (TruckControl* truck = go->getComponent<TruckControl>()) truck->isDoubleIncome = on;
    }
}

} // namespace bw

using bw::RVDoubleIncomeControl;

BW_REGISTER_COMPONENT(RVDoubleIncomeControl) {
    r.field("appearTime", &RVDoubleIncomeControl::appearTime);
    r.field("displayTime", &RVDoubleIncomeControl::displayTime);
    r.field("effectTime", &RVDoubleIncomeControl::effectTime);
    r.field("activateTime", &RVDoubleIncomeControl::activateTime);
    r.field("timeRemain", &RVDoubleIncomeControl::timeRemain);
    r.field("isReady", &RVDoubleIncomeControl::isReady);
    r.field("CountDownText", &RVDoubleIncomeControl::CountDownText);
    r.field("CountDownObj", &RVDoubleIncomeControl::CountDownObj);
    r.field("mapButton", &RVDoubleIncomeControl::mapButton);
    r.op("RVDoubleIncomeTapped", &RVDoubleIncomeControl::RVDoubleIncomeTapped);
    r.op("RVPlaySucessFinish", &RVDoubleIncomeControl::RVPlaySucessFinish);
    r.op("StartDoubleIncome", &RVDoubleIncomeControl::StartDoubleIncome);
    r.op("StopDoubleIncome", &RVDoubleIncomeControl::StopDoubleIncome);
    r.op("Appear", &RVDoubleIncomeControl::Appear);
    r.op("Disappear", &RVDoubleIncomeControl::Disappear);
    r.op("StopEffect", &RVDoubleIncomeControl::StopEffect);
}
