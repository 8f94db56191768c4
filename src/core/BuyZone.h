#pragma once

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw {

class MoneyManager;

namespace platform {
class SpriteRenderer;
class TextLabel;
} // namespace platform

// A marked square with a price: while the player stands in it, money drains from the wallet into it,
// faster the longer the player stays (1 + whole seconds paying, per frame). When paid it unlocks its
// objects of the unlock sequence, hires a machine operator, or completes the factory, then hides.
class BuyZone final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    static constexpr float requireTime = 1.0f;
    static constexpr float collectSpeedMargin = 0.95f;

    // Scene settings (spellings are part of the scene format).
    std::int32_t requiredNum_First = 0;
    ResourcesType firstType = ResourcesType::None;
    ResourcesType secondType = ResourcesType::None;
    std::int32_t requiredNum_Second = 0;
    platform::Handle<platform::TextLabel> numText_first, numText_second;
    platform::Handle<platform::SpriteRenderer> firstBubble, secondBubble;
    std::vector<ObjectRef> UnlockObjs;
    std::vector<ObjectRef> ZoomObjs;
    bool isUnlockWorker = false;
    ObjectRef workerObj;
    std::vector<ObjectRef> walkPos;
    glm::vec3 workerRotation{0.0f};
    std::int32_t workPose = 1;
    ObjectRef TargetMachine;
    bool UnlockFactory = false;
    ObjectRef moneyObj;
    std::int32_t objectMoveSpeed = 30;

    // Run-time state.
    std::int32_t numOfInput = 1;
    bool isFull = false;
    bool isInContact = false;
    float contactTime = 0.0f;
    bool isDeducting = false;
    float deductAmount = 1.0f;
    float collectSpeedAdj = 1.0f;
    bool enoughChecked = false;

    void StartDeduct();
    void Stopdeduct();
    void Appear();
    void PlayerEntered();
    void PlayerLeft();

    // Money paid into this zone that a restart would give back: a zone that is not finished restarts at
    // its scene price, except the factory-completing zone, whose amount still owed is stored instead.
    std::int32_t paidToGiveBack() const;
    // The price the scene gave the zone (what `requiredNum_First` held when the zone was made).
    std::int32_t scenePrice() const { return scenePrice_; }

    void awake() override;
    void start() override;
    void update() override;
    void onApplicationQuit() override;
    // What the completing zone still asks once paying has begun, else 0: stored when the scene is left,
    // by the zone or by the level manager, whichever goes last (the op "owedOnLeaving"), so the order of
    // the scene file does not matter.
    std::int32_t owedOnLeaving(); // not const: operations are registered from plain members

    // The scene is left with the zone unfinished: the completing zone stores what is still owed, any other
    // zone gives what was paid into it back to the wallet (it comes back at its scene price).
    void onDisable() override;
    void onDestroy() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    MoneyManager* wallet() const;
    void paid();
    // Paying stops (the player left, the wallet ran dry, the program ends): the factory-completing zone
    // stores what is still owed on it, with the wallet, in one write.
    void storeOwed();
    void showNumbers();
    platform::Routine payingAnimation();
    platform::Routine affordabilityHint();
    platform::Routine grow();

    ObjectRef gameFlow_;
    ObjectRef player_;
    bool animating_ = false;
    std::int32_t scenePrice_ = 0;
};

} // namespace bw
