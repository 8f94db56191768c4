#include "app/autopilot/BoostGoals.h"

#include "ads/RVUnlockHelper.h"
#include "ads/TimedMehanicManager.h"
#include "helpers/EngineerAI.h"
#include "player/ResourcesItem.h"

namespace bw::app {

namespace {

constexpr float dropPickUpSeconds = 30.0f;   // after calling the balloon, its dropped items come first this long
constexpr float helperSpotTrySeconds = 3.0f; // standing this long in the helper spot without a reward is a failed try
constexpr float inSpotMeters = 1.0f;         // this close to the helper spot, the player stands in it

constexpr GoalRank boostRanks[] = {GoalRank::MeetEngineer, GoalRank::CallBalloon, GoalRank::PickUpDrops,
                                   GoalRank::UnlockHelper};

} // namespace

std::span<const GoalRank> BoostGoals::ranks() const {
    return boostRanks;
}

void BoostGoals::reset() {
    dropsUntil_ = inHelperSpotSince_ = -1.0;
}

Choice BoostGoals::propose(GoalRank rank, AutopilotContext& context) {
    switch (rank) {
    case GoalRank::MeetEngineer:
        // The engineer's offer, while he glows and a video is ready to take it.
        return choose(AutopilotGoal::MeetEngineer, context.nearestOfType<EngineerAI>([](const EngineerAI& en) {
            return en.isMovedIn && en.isInDisplay && !en.isStartedWork && !en.isMenuOpen && isVideoReady();
        }));
    case GoalRank::CallBalloon: {
        // The timed balloon: its spot while it is ready, then the items it dropped, ahead of the usual work
        // (they lie loose until picked up, and are free goods to sell).
        const TimedMehanicManager* b =
            context.nearestOfType<TimedMehanicManager>([](const TimedMehanicManager& t) { return t.isReady; });
        if (b != nullptr) dropsUntil_ = context.now() + dropPickUpSeconds;
        return choose(AutopilotGoal::CallBalloon, b);
    }
    case GoalRank::PickUpDrops:
        if (context.now() >= dropsUntil_ || context.stack == nullptr || !hasRoom(*context.stack)) return {};
        return choose(AutopilotGoal::PickUpItem, context.nearestOfType<ResourcesItem>([](const ResourcesItem& r) {
            return !r.isCollected && !r.isMoving && r.transform().parent() == nullptr;
        }));
    case GoalRank::UnlockHelper:
        return unlockHelper(context);
    default:
        return {};
    }
}

// Walking into the helper-unlock spot while a video is ready asks for the video. A try that brings no reward
// (the video failed) leaves the spot alone for a while, as for the double-income button.
Choice BoostGoals::unlockHelper(AutopilotContext& context) {
    if (context.isOn(AutopilotGoal::UnlockHelper) &&
        AutopilotContext::flatDistance(context.at, context.current().spot) < inSpotMeters) {
        if (inHelperSpotSince_ < 0.0) inHelperSpotSince_ = context.now();
        if (context.now() - inHelperSpotSince_ > helperSpotTrySeconds) {
            context.leaveAlone(context.current().target, context.now() + boostRetrySeconds);
            context.dropGoal();
            inHelperSpotSince_ = -1.0;
        }
    } else {
        inHelperSpotSince_ = -1.0;
    }
    return choose(AutopilotGoal::UnlockHelper, context.nearestOfType<RVUnlockHelper>([](const RVUnlockHelper& u) {
        return u.vType == RVType::Unlock_Helper && isVideoReady();
    }));
}

} // namespace bw::app
