#pragma once
// The secretary's desk: sells its offers one after the other (hiring the factory's worker or cashier,
// improving them, the player's speed or capacity). The open offer's price and picture float over the desk;
// the player pays it by standing at the desk, one banknote at a time; a paid offer takes effect with an
// announcement, and the next opens 10 s later. The index of the next offer is stored per factory through
// the level manager, and at every load the offers already bought are applied again without announcements.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {
class GameObject;
class SpriteRenderer;
class TextLabel;
} // namespace bw::platform

namespace bw {

class Secretary final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    std::vector<UpgradeOffer> UpgradeOffers;
    std::vector<std::string> BubbleSprite; // the bubble picture of each upgrade type, by the type's value
    platform::Handle<platform::SpriteRenderer> Bubble;
    platform::Handle<platform::TextLabel> requiredNumText;
    ObjectRef Worker, Cashier;
    ObjectRef moneyObj;
    std::int32_t objectMoveSpeed = 30;
    ObjectRef upgradeEffect;
    std::int32_t currentOfferIndex = 0;

    // Run-time state.
    std::int32_t requiredMoney = 0;
    bool isFull = false; // no offer is open: all sold, or the next one still waits
    bool isCollecting = false;
    bool isWaitingZoom = false;
    ObjectRef gameManager;
    ObjectRef player;

    void SetOffer();
    void ZoomToNextOffer();
    void Full();
    void ExecuteUpdate(UpgradeType upgradeType, bool withEffect);
    void UnlockedAll();

    /// What the trigger volume's stay event runs for the body inside.
    void bodyStays(const platform::GameObject& body);
    // What has been paid into the open offer so far. A restart opens the offer at its full price again, so
    // the stored wallet gives this back.
    std::int32_t paidToGiveBack() const;

    void start() override;
    // Gone with the scene while an offer is part-paid: what was paid is the player's again.
    void onDestroy() override;
    void onTriggerStay(platform::Collider& other) override;

private:
    void payOneBanknote();
    platform::Routine banknoteFlight(ObjectRef note);
    void announce(platform::GameObject& target, const char* text, float lifeSeconds);
    void zoomTo(platform::GameObject& target);
    void showBubble(bool shown);
    void showRequired();
};

} // namespace bw
