#pragma once
// The double-income button: from time to time it appears on screen, pulsing at first. Tapped with a video
// ready, it asks for a rewarded video; the reward starts a period of double pay at every customer point
// and truck, with its countdown shown in place of the map button. Nothing of it is stored: a scene always
// starts without double pay.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>
#include <string>

namespace bw::platform {
class GameObject;
}

namespace bw {

class RVDoubleIncomeControl final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    std::int32_t appearTime = 60;
    std::int32_t displayTime = 10;
    std::int32_t effectTime = 4;
    std::int32_t activateTime = 180;
    std::int32_t timeRemain = 0;
    bool isReady = false;    // shown and not yet used
    ObjectRef CountDownText; // object carrying a UiText
    ObjectRef CountDownObj;  // the countdown display, shown during the period
    ObjectRef mapButton;     // hidden during the period: the countdown takes its place

    void RVDoubleIncomeTapped();
    void RVPlaySucessFinish();
    void StartDoubleIncome();
    void StopDoubleIncome();
    void Appear();
    void Disappear();
    void StopEffect();
    /// True while a double-income period runs.
    bool isRunning() const { return running_; }

    /// "mm:ss" of a number of seconds (minutes not capped).
    static std::string countDownText(std::int32_t seconds);

    void start() override;

private:
    platform::Routine appearance();
    platform::Routine countDown();
    void setFace(bool imageOn, bool buttonOn);
    void setDoubleIncomeEverywhere(bool on);

    bool running_ = false;
};

} // namespace bw
