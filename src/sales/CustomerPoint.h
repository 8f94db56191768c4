#pragma once
// One counter of a factory's shop: calls one customer at a time (the nearest waiting one of the crowd, or
// the head of its own queue with up to four lined up behind), draws an order of one or two of the products
// the factory sells when the customer arrives, takes the goods from the player or a cashier one at a time,
// and when the order is complete sends the customer out, pays a sale into its money pile and calls the next.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::platform {
class GameObject;
class Transform;
} // namespace bw::platform

namespace bw {

class BuyerZone;
class GameManager;
class Player;

class CustomerPoint final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    platform::Handle<Player> player;
    platform::Handle<GameManager> gameManager;
    ResourcesType firstType = ResourcesType::None;
    ResourcesType secondType = ResourcesType::None;
    bool isOnly1Product = true;
    std::vector<ObjectRef> firstMats;
    std::vector<ObjectRef> seconMats;
    std::int32_t firstInputCap = 0;
    std::int32_t secondInputCap = 0;
    bool isAvailable = false;
    std::int32_t objectMoveSpeed = 15;
    std::int32_t maxProductNum = 5;
    std::int32_t orderTime = 5;
    ObjectRef currentCustomer;
    bool isFastStacking = false; // scene setting
    bool withInterval = false;   // scene setting
    float interval = 0.05f;
    bool blocking = false;
    ObjectRef firstQPoint; // scene setting
    ObjectRef MoneyZone;   // scene setting: the object carrying the money pile
    // Bubble parts (scene settings): objects carrying a SpriteRenderer or a TextLabel.
    ObjectRef SingleProBubble;
    ObjectRef SingleProBubbleText;
    ObjectRef DoubleProBubble;
    ObjectRef DoubleProBubble_Text_1;
    ObjectRef DoubleProBubble_Text_2;
    ObjectRef SingleProBubble_firstSprite;
    ObjectRef DoubleProBubble_firstSprite;
    ObjectRef DoubleProBubble_secondSprite;
    platform::Handle<BuyerZone> buyerZoneParent;
    bool isStriaghtLine = false;
    std::int32_t currentStackNum = 0;
    std::vector<ObjectRef> customerLine;
    bool isDoubleIncome = false;
    ObjectRef doubleIncomeEffect; // scene setting
    bool isWaitingVIP = false;

    void NextCustomer();
    platform::Routine GetCustomer(float delayTime);
    platform::GameObject* GetClosestCustomer(const std::vector<ObjectRef>& enemies,
                                             const platform::Transform& fromThis) const;
    platform::Routine CustomerLineControl();
    void ReceiveCustomers(ObjectRef newCustomer, glm::vec3 _doorPos);
    void ResetOrder();
    void CustomerReady();
    void SetGraphic();
    void CheckResourcesFromWorker(ObjectRef worker);
    bool CheckIfOrderStillValid(ResourcesType checkType);
    void CheckResources(bool fromPlayer, ObjectRef worker);
    glm::vec3 GetPosition();
    platform::Routine ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos, int num);
    void CheckFull();
    void CheckIfShowAds();
    void Block();
    void Unblock();
    void WaitVIP();
    void FinishWaitVIP();

    /// A body stays in the counter's trigger volume (one call per physics step).
    void bodyStays(const platform::GameObject& body);

    void start() override;
    void onTriggerStay(platform::Collider& other) override;

private:
    void hideOrderBubble();
    void showOrderBubble();
    void payAndMoveOn();
};

} // namespace bw
