#pragma once
// The VIP's own counter, a hidden child of its buyer zone until a VIP is sent in. It creates the VIP and
// walks it in, shows the "VIP" sign while the VIP waits, opens the VIP menu (game paused) when the player
// steps up, and once the VIP's rewarded video has been watched takes the order from the player alone (never
// from a cashier) and pays the fixed VIP price into its money pile. Skipped, it sends the VIP away and hides.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::platform {
class GameObject;
class ParticleEffect;
} // namespace bw::platform

namespace bw {

class BuyerZone;
class GameManager;
class Player;

class VIPPoint final : public platform::Component {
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
    ObjectRef MoneyBlastEffect;  // scene setting: an object carrying a ParticleEffect
    bool isFastStacking = false; // scene setting
    bool withInterval = false;   // scene setting
    float interval = 0.05f;
    bool blocking = false;
    ObjectRef firstQPoint; // scene setting: where the VIP stands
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
    std::int32_t currentStackNum = 0;
    std::int32_t vipPrice = 300;
    ObjectRef VIPObj;  // scene setting: the VIP template (carries a VIPCustomer)
    ObjectRef VipWord; // scene setting: the "VIP" sign
    ObjectRef currentVIP;
    bool isWaitingPlayer = false;
    bool isWaitingDecision = false;

    void SetVIP(glm::vec3 doorPoint, bool withZoom);
    void VIP_Ready();
    void ShowVIPWord();
    void HideVIPWord();
    void SetOrder();
    void VIP_Skipped();
    void SetGraphic();
    void CheckResources(bool fromPlayer, ObjectRef worker);
    glm::vec3 GetPosition();
    platform::Routine ResourcesMoveCorotine(float speed, ObjectRef _resource, glm::vec3 targetPos, int num);
    void CheckFull();
    void Block();
    void Unblock();

    /// A body stays in the point's trigger volume (one call per physics step).
    void bodyStays(const platform::GameObject& body);

    void onEnable() override;
    void start() override;
    void onTriggerStay(platform::Collider& other) override;

private:
    void payVIP();
    platform::Routine dropEffectLater(platform::Handle<platform::ParticleEffect> effect);
};

} // namespace bw
