#pragma once

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>
#include <string>

namespace bw::platform {
struct AdEvent;
}

namespace bw {

class RVDoubleIncomeControl;
class RVUnlockHelper;

// The one place where the game talks to the ad service: starts it, shows an interstitial at most every
// `intTime_Normal` seconds of real playing time at the moments other components offer, shows rewarded
// videos for a purpose with the game frozen, and hands out each purpose's reward. Lives for the whole run.
class AdsManager final : public platform::Component {
public:
    static inline platform::Handle<AdsManager> instance;

    // Scene settings.
    std::string androidAppKey; // the ad service's application key, used on every platform
    std::string iosAppKey;     // declared beside it; not used
    std::int32_t intTime_Normal = 180;
    std::int32_t coolDownTime = 180;

    // Run-time state.
    RVType rVType = RVType::Unlock_Trolley;
    bool inCoolDown = false;
    bool shouldShowInt = false;
    std::int32_t currentPlaySecond = 0;
    // Written by the helper-unlock spot and the double-income button right after they ask for a video.
    platform::Handle<RVUnlockHelper> currentRVHelpercontroller;
    platform::Handle<RVDoubleIncomeControl> currentRVDBcontroller;

    bool IfRVReady();
    void ShowRV(RVType type);
    void CheckIfShowISInterval();
    bool IfISReady();
    void PlayISInterval();
    void StartCoolDown();
    void FinishCoolDown();
    void ResetPlayedTime();
    void CheckPlayDuration();
    void DisplayBanner();
    void HideBanner();
    void RVCompeleted();
    void RVFailedToComplete();
    void AddCurrentController(platform::Handle<RVUnlockHelper> rVControl);
    void AddCurrentDBController(platform::Handle<RVDoubleIncomeControl> rVDoubleIncome);

    void awake() override;
    void onEnable() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;

private:
    void handle(const platform::AdEvent& event);
    void grantReward();
    void afterReward();
    platform::Routine countPlayTime();

    int listenerId_ = 0;
    bool counting_ = false;
    bool rewardPending_ = false; // a rewarded video was asked for and has not rewarded yet
};

// Inert ad-unit holders kept for the scene format: showing does nothing and they are never ready.
class InterstitialControl final : public platform::Component {
public:
    std::string androidAdUnitId;
    std::string iosAdUnitId;
    void Show() {}
    bool IsReady() { return false; }
};

class RewardedControl final : public platform::Component {
public:
    std::string androidAdUnitId;
    std::string iosAdUnitId;
    void Show() {}
    bool IsReady() { return false; }
};

} // namespace bw
