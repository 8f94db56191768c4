#pragma once
// A loading bay with an order for one kind of item. While the player stands in its trigger volume the
// truck takes that kind from the player's stack, one item per physics step, packs each into a box and
// stacks the boxes on its bed; a label shows how many are still wanted. A full truck leaves. Its settings
// make one of three trucks:
//  - income truck (InGame): each box that lands pays `price` into the wallet (twice during double income);
//    when full it drives to the truck door and comes back with a new order of 10, 20, 30 or 40;
//  - final truck (neither InGame nor isFakeMoveOut): pays nothing; filling it wins the factory;
//  - convoy truck (isFakeMoveOut): pays nothing; when full it drives off sideways and `followTruck` moves
//    up into its place, each further follower moving up one place too.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::platform {
class GameObject;
}

namespace bw {

class GameManager;
class MoneyManager;
class Player;

class TruckControl final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    std::int32_t maxGoods = 10;                      // the scene's first order, or the stored remaining order
    ResourcesType goodsType = ResourcesType::Hammer; // scene setting; never None
    bool isFull = false;
    bool isCollecting = false; // a box is flying onto the bed, or the truck is moving up in a convoy
    ObjectRef firstPos;        // scene setting: the bed's first slot
    ObjectRef RequireNumText;  // object carrying a TextLabel
    ObjectRef firstBubble;     // object carrying the bubble's SpriteRenderer
    std::vector<ObjectRef> firstMats;
    ObjectRef Box; // scene setting: the box template
    platform::Handle<Player> player;
    platform::Handle<GameManager> gameManager;
    std::int32_t objectMoveSpeed = 15;
    ObjectRef MoneyBlastEffect; // object carrying a ParticleEffect
    ObjectRef SmokeEffect;      // object carrying a ParticleEffect
    bool InGame = false;
    platform::Handle<MoneyManager> moneyManager;
    std::int32_t price = 5;
    bool isFakeMoveOut = false;
    platform::Handle<TruckControl> followTruck;
    bool isFastStacking = false;
    bool withInterval = false;
    float interval = 0.05f;
    bool blocking = false;
    bool isSkipBox = false;
    ObjectRef truckDoor;
    bool isDoubleIncome = false;
    ObjectRef doubleIncomeEffect; // template
    bool isInReceiveEffect = false;

    void SetGraphic();
    void CheckResources();
    glm::vec3 GetPosition();
    platform::Routine ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos, int num);
    void StartReceiveEffect();
    platform::Routine ReceiveEffectCoro();
    void Block();
    void Unblock();
    void CheckAds();
    void Win();
    void WinEffec();
    void MoveOutToTruckDoor();
    platform::Routine MoveOutToTruckDoorCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos);
    void Reborn(glm::vec3 Pos);
    void MoveOut();
    platform::Routine MoveOutCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos);
    void MoveTo(glm::vec3 targetPos);
    platform::Routine MoveToCo(float speed, ObjectRef _resource, glm::vec3 targetPos);
    void StartEngine();

    /// The size of a new order: 10, 20, 30 or 40.
    static std::int32_t newOrderSize(platform::Random& random);
    /// The bed slot's offset from the first slot for the n-th box (n from 1): two layers of two rows of
    /// five, 0.6 apart; the 21st and later go to the first slot.
    static glm::vec3 bedOffset(int n);

    /// How many more items the order wants.
    std::int32_t remaining() const { return maxGoods - static_cast<std::int32_t>(firstMats.size()); }

    /// A truck that pays nothing and was filled before this scene started: a convoy truck stored with
    /// nothing left to load, or any such truck of a completed factory.
    bool hasLeft() const;

    /// The truck stands at its loading bay: not moving up in a convoy, and no truck of its convoy still
    /// waits in front of it (a truck further back in the line cannot be reached).
    bool atBay() const;

    /// A body stays in the truck's trigger volume (one call per physics step).
    void bodyStays(const platform::GameObject& body);

    void start() override;
    void onTriggerStay(platform::Collider& other) override;

private:
    void showNumber(int number);
    void setBubbleShown(bool shown);
    void playEffect(const ObjectRef& effect, bool play);
    void pay();
    bool leadsConvoy() const;
    void layOutConvoy();
    void finalTruckFilled();

    bool movedOut_ = false; // a convoy truck that drove off (or had left before the scene started)
    bool movingUp_ = false; // told to move up, until it stands in its new place
    void storeProgress();
};

} // namespace bw
