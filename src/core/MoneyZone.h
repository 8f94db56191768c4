#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw {

class CollectedResources;
class Tutorial;

// A money pile: earned money shown as banknotes (one per 7 money, up to `capacity`) until the player
// walks in; then the notes burst up and home in on the player, and the whole amount goes into the wallet.
// Counters, selling points, VIP points and the level manager own piles.
class MoneyZone final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings (spellings are part of the scene format).
    ObjectRef moneyObj;
    bool InGame = false;
    ObjectRef moneyObjInGame;
    bool isAccumalate = false;
    bool isCoins = false;
    ObjectRef coinObj;
    float hor_margin = 0.65f;
    float ver_margin = 0.65f;
    std::int32_t capacity = 60;
    ObjectRef winEffect;
    ObjectRef MaxWord;
    bool isAddtoBack = false;
    platform::Handle<CollectedResources> backResources;
    std::int32_t initalAmount = 0;
    bool TutorialCheck = false;
    platform::Handle<Tutorial> currentTutorial;

    // Run-time state.
    std::vector<ObjectRef> moneys;
    std::vector<ObjectRef> FlyingMoneys;
    std::int32_t numOfMoney = 0;
    std::int32_t actualAmount = 0;
    bool isMax = false;

    void SetInitalAmount(std::int32_t amount);
    void AddMoney(std::int32_t amount, bool withDelay, bool isDoubleIncome);
    void ShowMoney();
    void Full();
    void UnFull();
    void CallNext();
    void CollectMoney();
    /// The player walked into the pile's volume.
    void PlayerEntered();

    void awake() override;
    void start() override;
    void onTriggerEnter(platform::Collider& other) override;

    /// Where note number `order` of a call goes, with `k` = notes placed before it minus one.
    glm::vec3 notePosition(int order, int k) const;

private:
    platform::GameObject* placeNote(const platform::GameObject& original, glm::vec3 position);
    platform::Routine showLater(ObjectRef note, float delaySeconds);
    platform::Routine fly(ObjectRef note);
    platform::Routine bigPileSettles();
    platform::Routine askForInterstitial();
    void setBodyKinematic(platform::GameObject& note, bool kinematic);

    ObjectRef gameFlow_;
    ObjectRef player_;
};

} // namespace bw
