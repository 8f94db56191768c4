#pragma once
// The money briefcase: from time to time it pops in on the factory floor with a glow and stays a while.
// Walking into it opens the rewarded-money menu; the video's reward pays 300 into the wallet at once and
// shows it as 30 bills flying up and on to the player. Once rewarded it does not come back in this scene.

#include "fx/SpotPop.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>

namespace bw::platform {
class GameObject;
}

namespace bw {

class RVMoney final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    static constexpr std::int32_t rewardMoney = 300;
    static constexpr int rewardBills = 30;

    bool isReady = false;  // fully popped in: walking into it opens the menu
    bool isOpened = false; // the menu is open, or the reward was taken
    std::int32_t appearTime = 60;
    std::int32_t displayTime = 30;
    ObjectRef gameManager; // the object tagged "GameManager" (it also carries the wallet)
    ObjectRef player;      // the object tagged "Player"
    ObjectRef lightEffect; // object carrying a ParticleEffect
    ObjectRef briefcase;   // the model
    ObjectRef moneyObject; // template of one flying bill

    void OpenMenu();
    void Skip();
    void RVMoneyCompleted();
    void Appear();
    void Disappear();

    /// What the trigger volume's enter event runs for the body concerned.
    void bodyEntered(const platform::GameObject& body);

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;

private:
    platform::Routine appearance();
    platform::Routine billFlight(ObjectRef bill);
    float appearWaitSeconds();
    void playGlow(bool on);

    SpotPop pop_;
};

} // namespace bw
