#pragma once
// An upgrade spot on the factory floor: standing on it for half a second opens the upgrade menu, once per
// visit. It can also point the camera at itself two minutes after a hint check while some upgrade that
// matters has never been bought.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw {

class GameManager;
class LevelManger;

class UpgradeChecker final : public platform::Component {
public:
    static constexpr float requireTime = 0.5f; // seconds on the spot before the menu opens
    static constexpr float hintTime = 120.0f;  // seconds from a hint check to the camera hint

    bool isInContact = false;
    float contactTime = 0.0f;
    bool isMenuShow = false;     // the menu was opened during this visit
    bool inHintCounting = false; // a camera hint is pending
    platform::Handle<GameManager> gameManager;
    platform::Handle<LevelManger> levelManager;

    /// Some upgrade that matters now has never been bought.
    bool CheckIfUpgradeAvailable();
    void StartHintCheck();
    void StartZoom();

    /// What the trigger volume's events run for the body concerned.
    void bodyEntered(const platform::GameObject& body);
    void bodyStays(const platform::GameObject& body);
    void bodyLeft(const platform::GameObject& body);

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;
};

} // namespace bw
