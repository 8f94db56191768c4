#pragma once
// The timed balloon's spot: a countdown on the device clock, stored under global keys so that it goes on
// while the game is closed and is shared by every factory. At zero the spot shows "Ready" and the game
// flow shows the parachute button; the player walking onto the ready spot calls a balloon that drops a
// box of items the factory can sell, and the countdown starts again. The very first balloon is ready a
// while after a factory with a spot starts. Spelling is part of the scene format; keep it.

#include "platform/Component.h"
#include "platform/DeviceClock.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>
#include <string>

namespace bw::platform {
class GameObject;
}

namespace bw {

class TimedMehanicManager final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    static constexpr const char* lastOpenKey = "LastTMOpen";
    static constexpr const char* readyKey = "TM_Ready";

    float timeRemin = 0.0f;
    float TMOpenTime = 7200.0f;
    float firstAppearTime = 180.0f;
    std::int32_t num = 15;
    ObjectRef CountDownText; // object carrying a TextLabel
    ObjectRef lightEffect;   // object carrying a ParticleEffect
    ObjectRef Balloon;       // template: the balloon with its box
    ObjectRef BalloonPoint;  // where the balloon lands
    ObjectRef bubble;        // the countdown display
    ObjectRef Effect;        // a further visual of the spot
    platform::LocalDateTime currentDate;
    std::string prefString;
    bool isCounting = false;
    bool isReady = false;
    ObjectRef gameManager;

    void TMReady();
    void SetTM();
    void Appear();
    void Disappear();
    void CheckCounterTime();
    void CallBalloon();

    /// "hh:mm:ss" from one hour up, else "mm:ss"; never below 00:00.
    static std::string countDownText(float seconds);
    /// Seconds left of a countdown of `length` begun `elapsed` seconds ago, within [0, length].
    static float remainingSeconds(double elapsed, float length);

    /// What the trigger volume's enter and stay events run for the body concerned.
    void bodyInside(const platform::GameObject& body);

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerStay(platform::Collider& other) override;
    void onApplicationPause(bool paused) override;

private:
    platform::Routine countDown();
    platform::Routine firstAppearance();
    platform::Routine firstAppearanceCheck();
    platform::Routine popSpot(bool vanish);
    void showDisplays(bool shown);
    void playGlow(bool on);
    void showText(const std::string& text);
    bool hasSellableStack() const;

    platform::RoutineId countDown_ = 0;
    platform::RoutineId pop_ = 0;
};

} // namespace bw
