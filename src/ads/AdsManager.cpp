#include "ads/AdsManager.h"

#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/ByName.h"
#include "platform/Reflection.h"
#include "platform/World.h"

#include <algorithm>

namespace bw {

using platform::AdEvent;
using platform::AdEventType;
using platform::Json;

namespace {
platform::AdService* service(platform::World& w) {
    return w.services().ads;
}

/// Calls operation `op` of the game flow (the "GameManager"-tagged object's GameManager); false when there
/// is none or the call did not go through.
bool callGameFlow(platform::World& w, const char* op) {
    platform::GameObject* gm = w.findWithTag(tags::GameManager);
    platform::Component* flow = gm != nullptr ? platform::byName::component(*gm, "GameManager") : nullptr;
    return flow != nullptr && platform::byName::call(flow, op).has_value();
}
} // namespace

void AdsManager::awake() {
    if (instance.exists() && instance.get() != this) {
        world().destroy(gameObject());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(gameObject());
}

void AdsManager::onEnable() {
    platform::AdService* ads = service(world());
    if (ads == nullptr || listenerId_ != 0) return;
    listenerId_ = ads->addListener([this](const AdEvent& e) { handle(e); });
}

void AdsManager::onDisable() {
    if (platform::AdService* ads = service(world()); ads != nullptr && listenerId_ != 0)
        ads->removeListener(listenerId_);
    listenerId_ = 0;
    counting_ = false; // the counter routine stopped with the component
}

void AdsManager::onDestroy() {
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
    if (inCoolDown || !shouldShowInt || !IfISReady()) return;
    PlayISInterval();
    currentPlaySecond = 0;
    shouldShowInt = false;
}

void AdsManager::PlayISInterval() {
    if (!IfISReady()) return;
    service(world())->showInterstitial();
    StartCoolDown();
    currentPlaySecond = 0;
    shouldShowInt = false;
}

void AdsManager::StartCoolDown() {
    inCoolDown = true;
    shouldShowInt = false;
    currentPlaySecond = std::max(0, currentPlaySecond - coolDownTime);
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
    rVType = type;
    platform::AdService* ads = service(world());
    const bool available = ads != nullptr && ads->isRewardedVideoAvailable();
    if (available) {
        rewardPending_ = true;
        ads->showRewardedVideo();
    }
    time().setTimeScale(0.0f);
    StartCoolDown();
    if (platform::AnalyticsSink* analytics = world().services().analytics) analytics->designEvent(rvTypeName(type));
    // Callers ask only for a ready video; should none be there after all, nothing would ever unfreeze.
    if (!available) RVFailedToComplete();
}

void AdsManager::RVCompeleted() {
    StartCoolDown();
    grantReward();
    time().setTimeScale(1.0f);
    afterReward();
}

void AdsManager::grantReward() {
    platform::World& w = world();
    auto levelUp = [&w](UpgradeType t) {
        if (platform::Component* level = platform::byName::objectOfType(w, "LevelManger", false))
            platform::byName::call(level, "SetUpgradeStatus", Json::array({static_cast<int>(t), 1, true}));
    };
    auto gameManagerCall = [&w](const char* op) { callGameFlow(w, op); };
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
        levelUp(UpgradeType::Unlock_Worker);
        break;
    case RVType::DoubleIncome:
        if (platform::Component* button = currentRVDBcontroller.get())
            platform::byName::call(button, "RVPlaySucessFinish");
        break;
    case RVType::Bonus:
        if (platform::Component* bonus = platform::byName::objectOfType(w, "BonusControl", false))
            platform::byName::call(bonus, "BonusRVCompleted");
        break;
    case RVType::RVMoney:
        gameManagerCall("RVMoneyCompleted");
        break;
    case RVType::MSU:
        gameManagerCall("RVMSUCompleted");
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
        callGameFlow(w, "RVEqupidCompleted");
        break;
    case RVType::Unlock_Helper:
        if (platform::Component* spot = currentRVHelpercontroller.get()) w.destroy(spot->gameObject());
        currentRVHelpercontroller.reset();
        break;
    case RVType::DoubleIncome:
        currentRVDBcontroller.reset();
        break;
    case RVType::VIPCustomer:
        if (platform::Component* zone = platform::byName::objectOfType(w, "BuyerZone", false)) {
            const auto vip = platform::byName::get(zone, "_VIPPoint");
            if (vip && vip->is_string()) {
                if (platform::GameObject* go = w.findByPath(vip->get<std::string>())) {
                    if (platform::Component* point = platform::byName::component(*go, "VIPPoint"))
                        platform::byName::call(point, "SetOrder");
                }
            }
        }
        break;
    default:
        break;
    }
}

void AdsManager::RVFailedToComplete() {
    // Each panel that stays open while its video plays closes as its own close or skip would; without a game
    // flow to do it, the game at least runs on.
    const char* close = "CloseUpgradeMenu";
    switch (rVType) {
    case RVType::Unlock_Helper:
    case RVType::DoubleIncome:
    case RVType::VIPCustomer:
        close = nullptr;
        break;
    // The money menu as if skipped: the briefcase goes and comes back later.
    case RVType::RVMoney:
        close = "BtnSkipRVMoney";
        break;
    // The speed-up menu as if skipped: the engineer leaves and comes back later.
    case RVType::MSU:
        close = "BtnSkipMSU";
        break;
    // The equipment panel: left open, it would stand over a running game.
    case RVType::Unlock_Scooter:
    case RVType::Unlock_Trolley:
    case RVType::Unlock_Liftfork:
        close = "CloseEquipmentMenu";
        break;
    default:
        break;
    }
    if (close == nullptr || !callGameFlow(world(), close)) time().setTimeScale(1.0f);
}

void AdsManager::AddCurrentController(platform::Handle<platform::Component> rVControl) {
    currentRVHelpercontroller = rVControl;
}

void AdsManager::AddCurrentDBController(platform::Handle<platform::Component> rVDoubleIncome) {
    currentRVDBcontroller = rVDoubleIncome;
}

} // namespace bw

using bw::AdsManager;
using bw::InterstitialControl;
using bw::RewardedControl;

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
