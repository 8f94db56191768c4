#pragma once
// The helper-unlock spot: walking into it with a video ready asks for a rewarded video whose reward
// unlocks the factory's worker (stored per factory by the level manager) and removes the spot. A factory
// whose worker is already unlocked hides the spot; one set to give the worker without a video does so at
// start.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw::platform {
class GameObject;
}

namespace bw {

class LevelManger;

class RVUnlockHelper final : public platform::Component {
public:
    RVType vType = RVType::Unlock_Helper; // only Unlock_Helper does anything
    platform::Handle<LevelManger> levelManger;
    bool initalUnlocked = false; // spelling is part of the scene format; keep it

    void UnlockHelper();

    /// What the trigger volume's enter event runs for the body concerned.
    void bodyEntered(const platform::GameObject& body);

    void awake() override;
    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
};

} // namespace bw
