/*
 * Offers the factory's worker for a rewarded video when the player walks into the trigger volume.
 * awake looks up the level manager, start uses its stored upgrade status to decide whether the
 * spot stays, and the trigger leads through bodyEntered to the ads manager.
 */
#include "ads/RVUnlockHelper.h"

#include "ads/AdsManager.h"
#include "core/LevelManger.h"
#include "platform/Collider.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void RVUnlockHelper::awake() {
    levelManger = world().findObjectOfType<LevelManger>();
}

void RVUnlockHelper::start() {
    if (vType != RVType::Unlock_Helper) return;
    LevelManger* level = levelManger.get();
    if (level == nullptr) return;
    if (level->GetUpgradeStatus(UpgradeType::Unlock_Worker, false) > 0) {
        gameObject().setActive(false);
    } else if (initalUnlocked) {
        level->SetUpgradeStatus(UpgradeType::Unlock_Worker, 1, true);
        world().destroy(gameObject());
    }
}

void RVUnlockHelper::bodyEntered(const platform::GameObject& body) {
    // The type is tested again because start returns early for other types and leaves the
    // component running.
    if (body.tag() == tags::Player && vType == RVType::Unlock_Helper) UnlockHelper();
}

void RVUnlockHelper::onTriggerEnter(platform::Collider& other) {
    bodyEntered(other.bodyObject());
}

void RVUnlockHelper::UnlockHelper() {
    AdsManager* ads = AdsManager::instance.get();
    if (ads == nullptr || !ads->IfRVReady()) return;
    ads->ShowRV(RVType::Unlock_Helper);
    // Reached after a video has been asked for; with none ready the earlier value stays.
    ads->currentRVHelpercontroller = this;
}

} // namespace bw

using bw::RVUnlockHelper;

BW_REGISTER_COMPONENT(RVUnlockHelper) {
    r.field("vType", &RVUnlockHelper::vType);
    r.field("levelManger", &RVUnlockHelper::levelManger);
    r.field("initalUnlocked", &RVUnlockHelper::initalUnlocked);
    r.op("UnlockHelper", &RVUnlockHelper::UnlockHelper);
}
