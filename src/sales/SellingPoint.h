#pragma once
// A counter that sells one kind of item to a fixed line (or crowd) of customers it creates at start. The
// head customer shows an order of 3 to 9 items; the player hands them over one at a time, the customer walks
// away, the point pays into its money pile (or shows a one-time money burst) and the line moves up. Once the
// last customer of the line is served the point is sold out: it pays that sale and accepts nothing more.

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
class Player;

class SellingPoint final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    platform::Handle<Player> player;
    platform::Handle<GameManager> gameManager;
    ResourcesType goodsType = ResourcesType::Duck; // scene setting; never None
    std::int32_t maxGoods = 3;                     // the scene gives the first order
    ObjectRef RequireNumText;                      // object carrying a TextLabel
    ObjectRef firstBubble;                         // object carrying the bubble's SpriteRenderer
    std::vector<ObjectRef> firstMats;
    std::int32_t objectMoveSpeed = 15;
    ObjectRef MoneyBlastEffect; // object carrying a ParticleEffect
    ObjectRef currentCustomer;
    bool isFastStacking = false;
    bool withInterval = false;
    float interval = 0.05f;
    bool blocking = false;
    SellingPointType sellingPointType = SellingPointType::StraingeLine;
    ObjectRef customer; // scene setting: the customer template
    std::int32_t numOfCustomer = 1;
    std::vector<ObjectRef> customers;
    float standMargin = 0.75f;
    ObjectRef firstQPoint;
    std::int32_t customerIndex = 0;
    bool isStackingMoney = true;
    ObjectRef MoneyZone; // scene setting: the object carrying the money pile
    /// Shown once the last customer of the line has been served (optional).
    ObjectRef soldOutSign;
    bool isSoldOut = false;

    void SetQ();
    void SetCrowdedPeople();
    void SetGraphic();
    void Block();
    void Unblock();
    void CheckResources();
    glm::vec3 GetPosition();
    void NextCustomer();
    void ResetOrder();
    platform::Routine ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos);

    /// A body stays in the point's trigger volume (one call per physics step).
    void bodyStays(const platform::GameObject& body);

    void start() override;
    void onTriggerStay(platform::Collider& other) override;

private:
    void showNumber(int number);
    void setBubbleShown(bool shown);
    void pay();
};

} // namespace bw
