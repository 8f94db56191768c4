/*
 * Turns ad service events into game state: a listener registered on enable feeds handle(), which
 * stops and restores the time scale, starts the play-time counter and settles rewarded videos. The
 * counter raises `shouldShowInt`, which CheckIfShowISInterval() needs together with a ready ad and
 * no running cool-down. A rewarded video leads from ShowRV() to RVCompeleted() or
 * RVFailedToComplete(), and both choose their work by the stored `rVType`. Interstitials and
 * rewarded videos share the one time scale, so a path that sets it to 0 relies on a later one to
 * set it back.
 */
#include "ads/AdsManager.h"

#include "ads/RVDoubleIncomeControl.h"
#include "ads/RVUnlockHelper.h"
#include "core/BonusControl.h"
#include "core/GameManager.h"
#include "core/LevelManger.h"
#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "sales/BuyerZone.h"
#include "sales/VIPPoint.h"

#include <algorithm>

namespace bw {

using platform::AdEvent;
using platform::AdEventType;

namespace {
// Can be null; callers test it or go through IfRVReady() and IfISReady(), which then answer false.
platform::AdService* service(platform::World& w) {
    return w.services().ads;
}

using GameFlowCall = void (GameManager::*)();

/// Calls `op` of the game flow (the "GameManager"-tagged object's GameManager); false when there is none.
bool callGameFlow(platform::World& w, GameFlowCall op) {
    platform::GameObject* gm = w.findWithTag(tags::GameManager);
    GameManager* flow = gm != nullptr ? gm->getComponent<GameManager>() : nullptr;
    if (flow == nullptr) return false;
    (flow->*op)();
    return true;
}
} // namespace

void AdsManager::awake() {
    // The first instance survives scene loads. A copy that comes with a later scene destroys its
    // own object here and leaves `instance` alone.
    if (instance.exists() && instance.get() != this) {
        world().destroy(gameObject());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(gameObject());
}

void AdsManager::onEnable() {
    platform::AdService* ads = service(world());
    // A nonzero id means a listener is already registered; a second one would deliver each event,
    // and so each reward, twice.
    if (ads == nullptr || listenerId_ != 0) return;
    // The callback holds a bare `this`, so onDisable() has to remove it before the component goes
    // away.
    listenerId_ = ads->addListener([this](const AdEvent& e) { handle(e); });
}

void AdsManager::onDisable() {
    if (platform::AdService* ads = service(world()); ads != nullptr && listenerId_ != 0)
        ads->removeListener(listenerId_);
    // Cleared so that the next onEnable() registers again.
    listenerId_ = 0;
    counting_ = false; // the counter routine stopped with the component
}

void AdsManager::onDestroy() {
    // A duplicate being destroyed must not clear the handle of the instance that stays.
    if (instance.get() == this) instance.reset();
}

void AdsManager::start() {
    if (platform::AdService* ads = service(world())) ads->initialize(androidAppKey);
}

void AdsManager::onApplicationPause(bool paused) {
    if (platform::AdService* ads = service(world())) ads->onApplicationPause(paused);
}

void AdsManager::handle(const AdEvent& event) {
    switch (event.type) {
    case AdEventType::InitializationCompleted:
        if (platform::AdService* ads = service(world())) {
            ads->loadBanner(platform::BannerPosition::Bottom);
            ads->loadInterstitial();
        }
        // A repeated completion event starts no second counter, as CheckPlayDuration() returns
        // while one runs.
        CheckPlayDuration();
        break;
    case AdEventType::InterstitialShown:
        time().setTimeScale(0.0f);
        break;
    case AdEventType::InterstitialClosed:
    case AdEventType::InterstitialShowFailed:
        time().setTimeScale(1.0f);
        break;
    case AdEventType::RewardedVideoRewarded:
        // Cleared before the reward is given, so that a close event after it is not taken for a
        // failure.
        rewardPending_ = false;
        RVCompeleted();
        break;
    // A video that ends without its reward must not leave the game frozen.
    case AdEventType::RewardedVideoShowFailed:
    case AdEventType::RewardedVideoClosed:
        if (rewardPending_) {
            rewardPending_ = false;
            RVFailedToComplete();
        }
        break;
    default:
        break;
    }
}

// Counts real seconds, so a time scale of 0 does not stop it. The first pass counts before any
// wait: from 0 with a limit of 180, the flag rises on the 180th pass, about 179 seconds in. While
// the flag is up the count rests, but the loop goes on and resumes counting once the flag is
// cleared.
platform::Routine AdsManager::countPlayTime() {
    while (true) {
        if (!shouldShowInt) {
            currentPlaySecond += 1;
            if (currentPlaySecond >= intTime_Normal) shouldShowInt = true;
        }
        co_await platform::realSeconds(1.0f);
    }
}

void AdsManager::CheckPlayDuration() {
    if (counting_) return;
    // An id of 0 means that no routine was started; `counting_` then stays false and a later call
    // can try again.
    counting_ = startRoutine(countPlayTime()) != 0;
}

bool AdsManager::IfRVReady() {
    platform::AdService* ads = service(world());
    return ads != nullptr && ads->isRewardedVideoAvailable();
}

bool AdsManager::IfISReady() {
    platform::AdService* ads = service(world());
    return ads != nullptr && ads->isInterstitialReady();
}

void AdsManager::CheckIfShowISInterval() {
    // A refusal changes nothing, so a due interstitial stays due and can be shown at the next
    // offered moment.
    if (inCoolDown || !shouldShowInt || !IfISReady()) return;
    PlayISInterval();
    currentPlaySecond = 0;
    shouldShowInt = false;
}

// Needs only a ready ad and, unlike CheckIfShowISInterval(), asks about neither the interval nor
// the cool-down. It then restarts both. The time scale is left to the shown and closed events in
// handle().
void AdsManager::PlayISInterval() {
    if (!IfISReady()) return;
    // The service cannot be null here, because IfISReady() has just answered true.
    service(world())->showInterstitial();
    StartCoolDown();
    currentPlaySecond = 0;
    shouldShowInt = false;
}

void AdsManager::StartCoolDown() {
    inCoolDown = true;
    shouldShowInt = false;
    // Takes the cool-down off the time already counted, but not below 0: with a cool-down of 60, a
    // count of 100 becomes 40 and a count of 30 becomes 0.
    currentPlaySecond = std::max(0, currentPlaySecond - coolDownTime);
    // Drops the call of an earlier cool-down. Otherwise one of 180 seconds, restarted after 30,
    // would end when the old 150 remaining seconds are over.
    cancelInvoke("FinishCoolDown");
    invoke("FinishCoolDown", static_cast<float>(coolDownTime));
}

void AdsManager::FinishCoolDown() {
    inCoolDown = false;
}

void AdsManager::ResetPlayedTime() {
    currentPlaySecond = 0;
    shouldShowInt = false;
}

void AdsManager::DisplayBanner() {
    if (platform::AdService* ads = service(world())) ads->displayBanner();
}

void AdsManager::HideBanner() {
    if (platform::AdService* ads = service(world())) ads->hideBanner();
}

void AdsManager::ShowRV(RVType type) {
    // The reward and failure paths take no argument and read the purpose from here, so it must
    // stay unchanged until the video has ended.
    rVType = type;
    platform::AdService* ads = service(world());
    const bool available = ads != nullptr && ads->isRewardedVideoAvailable();
    if (available) {
        rewardPending_ = true;
        ads->showRewardedVideo();
    }
    time().setTimeScale(0.0f);
    // Holds interstitials off from the request on. RVCompeleted() starts the wait afresh, so after
    // a rewarded video it is measured from the reward.
    StartCoolDown();
    if (platform::AnalyticsSink* analytics = world().services().analytics) analytics->designEvent(rvTypeName(type));
    // Callers ask only for a ready video; should none be there after all, nothing would ever unfreeze.
    if (!available) RVFailedToComplete();
}

// The order of the two halves matters: grantReward() reads `currentRVDBcontroller`, which
// afterReward() clears. The reward is applied with the game still frozen, the follow-up with time
// running again.
void AdsManager::RVCompeleted() {
    StartCoolDown();
    grantReward();
    time().setTimeScale(1.0f);
    afterReward();
}

void AdsManager::grantReward() {
    platform::World& w = world();
    // Does nothing in a scene without a LevelManger.
    auto levelUp = [&w](UpgradeType t) {
        if (LevelManger* level = w.findObjectOfType<LevelManger>()) level->SetUpgradeStatus(t, 1, true);
    };
    switch (rVType) {
    case RVType::Unlock_Trolley:
        levelUp(UpgradeType::Unlock_Trolley);
        break;
    case RVType::Unlock_Liftfork:
        levelUp(UpgradeType::Unlock_Liftfork);
        break;
    case RVType::Unlock_Scooter:
        levelUp(UpgradeType::Unlock_Scooter);
        break;
    case RVType::Unlock_Helper:
        // The two enums name this unlock differently: a helper as video purpose, a worker as
        // upgrade.
        levelUp(UpgradeType::Unlock_Worker);
        break;
    case RVType::DoubleIncome:
        // The button can be gone by the time the reward arrives; the handle then gives null and no
        // period starts.
        if (RVDoubleIncomeControl* button = currentRVDBcontroller.get()) button->RVPlaySucessFinish();
        break;
    case RVType::Bonus:
        if (BonusControl* bonus = w.findObjectOfType<BonusControl>()) bonus->BonusRVCompleted();
        break;
    case RVType::RVMoney:
        callGameFlow(w, &GameManager::RVMoneyCompleted);
        break;
    case RVType::MSU:
        callGameFlow(w, &GameManager::RVMSUCompleted);
        break;
    default:
        break; // the speed and capacity purposes only unfreeze the game
    }
}

void AdsManager::afterReward() {
    platform::World& w = world();
    switch (rVType) {
    case RVType::Unlock_Trolley:
    case RVType::Unlock_Liftfork:
    case RVType::Unlock_Scooter:
        callGameFlow(w, &GameManager::RVEqupidCompleted);
        break;
    case RVType::Unlock_Helper:
        // Removes the whole spot object, not just its component, so the same unlock cannot be
        // asked for there again.
        if (RVUnlockHelper* spot = currentRVHelpercontroller.get()) w.destroy(spot->gameObject());
        currentRVHelpercontroller.reset();
        break;
    case RVType::DoubleIncome:
        currentRVDBcontroller.reset();
        break;
    case RVType::VIPCustomer:
        // grantReward() has no case for this purpose: the order set here is its entire reward.
        // Each link from zone to point may be absent, and then nothing happens.
        if (const BuyerZone* zone = w.findObjectOfType<BuyerZone>()) {
            if (const platform::GameObject* go = zone->_VIPPoint.get()) {
                if (VIPPoint* point = go->getComponent<VIPPoint>()) point->SetOrder();
            }
        }
        break;
    default:
        break;
    }
}

// Ends a video without giving its reward. A null `close` marks the purposes that have no panel to
// close; those not listed in the switch, Bonus among them, keep the upgrade menu as default.
void AdsManager::RVFailedToComplete() {
    // Each panel that stays open while its video plays closes as its own close or skip would; without a game
    // flow to do it, the game at least runs on.
    GameFlowCall close = &GameManager::CloseUpgradeMenu;
    switch (rVType) {
    case RVType::Unlock_Helper:
    case RVType::DoubleIncome:
    case RVType::VIPCustomer:
        close = nullptr;
        break;
    // The money menu as if skipped: the briefcase goes and comes back later.
    case RVType::RVMoney:
        close = &GameManager::BtnSkipRVMoney;
        break;
    // The speed-up menu as if skipped: the engineer leaves and comes back later.
    case RVType::MSU:
        close = &GameManager::BtnSkipMSU;
        break;
    // The equipment panel: left open, it would stand over a running game.
    case RVType::Unlock_Scooter:
    case RVType::Unlock_Trolley:
    case RVType::Unlock_Liftfork:
        close = &GameManager::CloseEquipmentMenu;
        break;
    default:
        break;
    }
    // When the close method was called, the time scale is left to it; it is restored here only if
    // there was no method or no game flow to call.
    if (close == nullptr || !callGameFlow(world(), close)) time().setTimeScale(1.0f);
}

// Has to be set before the reward event arrives, since afterReward() destroys the object named
// here.
void AdsManager::AddCurrentController(platform::Handle<RVUnlockHelper> rVControl) {
    currentRVHelpercontroller = rVControl;
}

// Names the button on which grantReward() starts the period.
void AdsManager::AddCurrentDBController(platform::Handle<RVDoubleIncomeControl> rVDoubleIncome) {
    currentRVDBcontroller = rVDoubleIncome;
}

} // namespace bw

using bw::AdsManager;
using bw::InterstitialControl;
using bw::RewardedControl;

// The listener id and the two private flags are not registered, so reflection shows the play-time
// count but not whether a counter or a video is under way.
BW_REGISTER_COMPONENT(AdsManager) {
    r.field("androidAppKey", &AdsManager::androidAppKey);
    r.field("iosAppKey", &AdsManager::iosAppKey);
    r.field("intTime_Normal", &AdsManager::intTime_Normal);
    r.field("coolDownTime", &AdsManager::coolDownTime);
    r.field("rVType", &AdsManager::rVType);
    r.field("inCoolDown", &AdsManager::inCoolDown);
    r.field("shouldShowInt", &AdsManager::shouldShowInt);
    r.field("currentPlaySecond", &AdsManager::currentPlaySecond);
    r.field("currentRVHelpercontroller", &AdsManager::currentRVHelpercontroller);
    r.field("currentRVDBcontroller", &AdsManager::currentRVDBcontroller);
    r.op("IfRVReady", &AdsManager::IfRVReady);
    r.op("ShowRV", &AdsManager::ShowRV);
    r.op("CheckIfShowISInterval", &AdsManager::CheckIfShowISInterval);
    r.op("IfISReady", &AdsManager::IfISReady);
    r.op("PlayISInterval", &AdsManager::PlayISInterval);
    r.op("StartCoolDown", &AdsManager::StartCoolDown);
    r.op("FinishCoolDown", &AdsManager::FinishCoolDown);
    r.op("ResetPlayedTime", &AdsManager::ResetPlayedTime);
    r.op("CheckPlayDuration", &AdsManager::CheckPlayDuration);
    r.op("DisplayBanner", &AdsManager::DisplayBanner);
    r.op("HideBanner", &AdsManager::HideBanner);
    r.op("RVCompeleted", &AdsManager::RVCompeleted);
    r.op("RVFailedToComplete", &AdsManager::RVFailedToComplete);
    r.op("AddCurrentController", &AdsManager::AddCurrentController);
    r.op("AddCurrentDBController", &AdsManager::AddCurrentDBController);
}
BW_REGISTER_COMPONENT(InterstitialControl) {
    r.field("androidAdUnitId", &InterstitialControl::androidAdUnitId);
    r.field("iosAdUnitId", &InterstitialControl::iosAdUnitId);
    r.op("Show", &InterstitialControl::Show);
    r.op("IsReady", &InterstitialControl::IsReady);
}
BW_REGISTER_COMPONENT(RewardedControl) {
    r.field("androidAdUnitId", &RewardedControl::androidAdUnitId);
    r.field("iosAdUnitId", &RewardedControl::iosAdUnitId);
    r.op("Show", &RewardedControl::Show);
    r.op("IsReady", &RewardedControl::IsReady);
}
