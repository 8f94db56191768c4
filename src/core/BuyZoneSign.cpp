/*
 * Labels a buy zone with what it opens and shows how much of it is paid. start() works out a
 * picture and a caption once from the zone's settings, unless the scene supplies its own, and
 * lateUpdate() then keeps the fill in step with the debt. The data flows one way, from the BuyZone
 * on the same object to the sign. unlockOf() and shareOf() are static and keep no state, so they
 * can be used without a sign.
 */
#include "core/BuyZoneSign.h"

#include "core/BuyZone.h"
#include "helpers/Trash.h"
#include "helpers/WorkerAI.h"
#include "platform/GameObject.h"
#include "platform/Reflection.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/Transform.h"
#include "production/MachineController.h"
#include "sales/BuyerZone.h"
#include "sales/CustomerPoint.h"
#include "sales/SellingPoint.h"
#include "sales/TruckControl.h"
#include "upgrades/Secretary.h"
#include "upgrades/UpgradeChecker.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace bw {

using platform::GameObject;

namespace {
// The kinds of thing a zone opens, by the component that makes them what they are, with the caption.
struct Kind {
    bool (*isIn)(const GameObject& object);
    std::string_view words;
};
template <class T> bool carries(const GameObject& object) {
    return object.getComponentInChildren<T>(true) != nullptr;
}
// Order matters, since the first match wins: an object that contains both a MachineController and
// a WorkerAI is captioned "NEW MACHINE".
constexpr std::array kinds{
    Kind{carries<MachineController>, "NEW MACHINE"},
    Kind{carries<SellingPoint>, "NEW COUNTER"},
    Kind{carries<CustomerPoint>, "NEW SHOP"},
    Kind{carries<TruckControl>, "NEW TRUCK"},
    Kind{carries<BuyerZone>, "NEW BUYER"},
    Kind{carries<WorkerAI>, "NEW HELPER"},
    Kind{carries<Secretary>, "SECRETARY"},
    Kind{carries<UpgradeChecker>, "UPGRADES"},
    Kind{carries<Trash>, "TRASH BIN"},
};

std::string_view wordsFor(const GameObject& object) {
    for (const Kind& k : kinds) {
        if (k.isIn(object)) return k.words;
    }
    return "UNLOCK";
}
} // namespace

// The completing zone is tested first and gets neither words nor picture. A worker zone has a
// fixed answer because paid() hires from workerObj and does not go through UnlockObjs.
BuyZoneSign::Unlock BuyZoneSign::unlockOf(const BuyZone& zone) {
    if (zone.UnlockFactory) return {};
    if (zone.isUnlockWorker) return {"NEW WORKER", "icon:helpers/Worker"};
    // The first object of the list that is more than a further buy zone is what the player pays for.
    for (const auto& ref : zone.UnlockObjs) {
        const GameObject* object = ref.get();
        // Looks for a BuyZone on the object itself, not on its children, so a machine with a zone
        // somewhere beneath it still counts as the purchase.
        if (object == nullptr || object->getComponent<BuyZone>() != nullptr) continue;
        return {std::string(wordsFor(*object)), "icon:" + object->path()};
    }
    return {};
}

// With a price of 200 and 50 owed the share is 0.75. Taking the larger of scene price and debt
// gives 0 rather than a negative share when the debt exceeds the recorded price, and a price of 0
// returns early to avoid the division.
float BuyZoneSign::shareOf(const BuyZone& zone) {
    if (zone.isFull) return 1.0f;
    const std::int32_t price = std::max(zone.scenePrice(), zone.requiredNum_First);
    if (price <= 0) return 0.0f;
    return std::clamp(static_cast<float>(price - zone.requiredNum_First) / static_cast<float>(price), 0.0f, 1.0f);
}

BuyZone* BuyZoneSign::zone() const {
    return gameObject().getComponent<BuyZone>();
}

void BuyZoneSign::start() {
    const BuyZone* z = zone();
    Unlock unlock = z != nullptr ? unlockOf(*z) : Unlock{};
    // Picture and words are overridden separately, so a scene can replace one and keep the other
    // as found.
    shownPicture = picture.empty() ? unlock.picture : picture;
    shownWords = words.empty() ? unlock.words : words;
    if (platform::SpriteRenderer* p = Picture.get()) p->sprite = shownPicture;
    if (platform::TextLabel* c = Caption.get()) c->text = shownWords;
    // The bubble depends on the picture alone; a caption without a picture leaves it hidden.
    if (GameObject* sign = Sign.get()) sign->setActive(!shownPicture.empty());
    showShare(z != nullptr ? shareOf(*z) : 0.0f);
}

void BuyZoneSign::lateUpdate() {
    if (const BuyZone* z = zone()) showShare(shareOf(*z));
}

void BuyZoneSign::showShare(float share) {
    paidShare = share;
    // shownShare_ starts at -1, which shareOf() cannot return, so the first call always sets up
    // the fill. Later calls with an unchanged share stop here and leave the transform alone.
    if (share == shownShare_) return;
    shownShare_ = share;
    GameObject* fill = Fill.get();
    if (fill == nullptr) return;
    fill->setActive(share > 0.0f);
    // An unpaid zone hides the fill and stops here, so the fill never gets a zero scale along z.
    if (share <= 0.0f) return;
    // Grows from the plate's front edge (toward the camera, -z) to its back edge.
    platform::Transform& t = fill->transform();
    const glm::vec3 p = t.localPosition();
    // Moving the centre as the length changes holds the front edge still. At depth 2.3 and share
    // 0.25 the fill is 0.575 long with its centre at -0.8625, so its front edge is at -1.15; at
    // share 1 the centre is 0 and the edge is again at -1.15.
    t.setLocalPosition({p.x, p.y, -0.5f * fillDepth * (1.0f - share)});
    t.setLocalScale({1.0f, 1.0f, share});
}

} // namespace bw

using bw::BuyZoneSign;

BW_REGISTER_COMPONENT(BuyZoneSign) {
    r.field("Sign", &BuyZoneSign::Sign);
    r.field("Picture", &BuyZoneSign::Picture);
    r.field("Caption", &BuyZoneSign::Caption);
    r.field("Fill", &BuyZoneSign::Fill);
    r.field("fillDepth", &BuyZoneSign::fillDepth);
    r.field("picture", &BuyZoneSign::picture);
    r.field("words", &BuyZoneSign::words);
    r.field("paidShare", &BuyZoneSign::paidShare);
    r.field("shownPicture", &BuyZoneSign::shownPicture);
    r.field("shownWords", &BuyZoneSign::shownWords);
}
