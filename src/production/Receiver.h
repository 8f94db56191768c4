#pragma once
// A machine's input: takes items of one or two kinds from the player's carried stack while the player
// stands in its trigger volume (one per physics step), or from a helper's stack when the helper asks, and
// flies each onto a pile beside the machine; the machine consumes one item of each kind per product. A
// need bubble per kind shows while its pile is empty. Field names are part of the scene format (SecondPos
// is spelled so); keep them.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::platform {
class GameObject;
}

namespace bw {

class CollectedResources;
class GameManager;
class Player;

class Receiver final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    platform::Handle<GameManager> gameManager; // found by tag "GameManager": the bubble pictures
    std::int32_t numOfInput = 0;               // 1 or 2 once configured by the machine
    ResourcesType firstType = ResourcesType::None;
    ResourcesType secondType = ResourcesType::None;
    std::int32_t firstInputCap = 8; // 1000 each when isUnlimited
    std::int32_t secondInputCap = 8;
    bool isCollecting = false; // an accepted item is still flying: nothing else is taken meanwhile
    ObjectRef firstPos;        // base points of the two piles (local positions)
    ObjectRef SecondPos;
    ObjectRef firstBubble; // need bubbles: objects with a sprite renderer, shown while their pile is empty
    ObjectRef secondBubble;
    std::vector<ObjectRef> firstInputs; // the piles, first accepted item first
    std::vector<ObjectRef> secondInputs;
    platform::Handle<Player> player; // found by tag "Player" at start
    std::int32_t objectMoveSpeed = 15;
    bool isFastStacking = false; // items are placed at once instead of flying
    bool isBulkAlign = false;    // with fast stacking: 3 x 3 layers instead of a column
    bool withInterval = false;   // accept nothing for `interval` seconds after each item
    float interval = 0.05f;
    bool blocking = false;
    bool isUnlimited = false; // piles of up to 1000
    bool inEffect = false;    // the machine is still popping in: nothing is accepted

    /// Configures the accepted kinds; `_secondInput` None means one input.
    void SetReceiver(ResourcesType _firstInput, ResourcesType _secondInput);
    void SetGraphic();
    /// Takes at most one acceptable item, from the player's stack or from `worker`'s carried stack.
    void CheckResources(bool fromPlayer, ObjectRef worker);
    /// A helper offers its stack; true when an item was taken.
    bool CheckResourcesFromWorker(ObjectRef worker);
    /// Consumes one set of inputs; false (and nothing changes) when a pile is empty.
    bool CheckEnoughMatToProduce();
    void Block();
    void Unblock();

    /// What the trigger volume's stay event runs for the body inside.
    void bodyStays(const platform::GameObject& body);
    /// Whether an item of `kind` would be taken now (its pile has room).
    bool accepts(ResourcesType kind) const;

    void awake() override;
    void start() override;
    void onTriggerStay(platform::Collider& other) override;

private:
    platform::Routine ResourcesMoveCorotine(ObjectRef item, glm::vec3 basePoint, int pileCount, int n, bool fromPlayer);
    void takeOnto(std::vector<ObjectRef>& pile, const ObjectRef& base, CollectedResources& source, std::size_t index,
                  bool fromPlayer);
    int firstCap() const { return isUnlimited ? 1000 : firstInputCap; }
    int secondCap() const { return isUnlimited ? 1000 : secondInputCap; }
    static void setBubble(const ObjectRef& bubble, bool shown);
};

} // namespace bw
