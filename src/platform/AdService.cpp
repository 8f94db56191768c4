/*
 * Simulates an ad network without any real ads: each operation checks its preconditions, changes a
 * few flags and appends the resulting events to one queue. Listeners hear nothing until update
 * drains that queue, so state such as isShowing can change before the matching event arrives.
 * Availability is not stored but worked out from the mode, the initialised flag, the remembered
 * load requests and the ad now showing. A full-screen ad runs on time summed by update, and its
 * timed end, an early close and a skip all go through finishShowing. Loads and shows before
 * initialize only queue failure events.
 */
#include "platform/AdService.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bw::platform {

namespace {

// An ad ends on the update whose accumulated real time reaches its length. Frame times are floats, so
// 180 frames of 1/60 s may add up a hair short of 3 s; a microsecond of slack keeps that the 180th frame.
constexpr double endSlackSeconds = 1e-6;

} // namespace

AdService::AdService(AdMode mode) : mode_(mode) {}

// The match is exact and case-sensitive, so "Ready" gives an empty result just as an unknown word
// does.
std::optional<AdMode> AdService::modeFromName(std::string_view name) {
    if (name == "ready") return AdMode::Ready;
    if (name == "none") return AdMode::None;
    if (name == "fail") return AdMode::Fail;
    return std::nullopt;
}

const char* AdService::modeName(AdMode mode) {
    switch (mode) {
    case AdMode::Ready:
        return "ready";
    case AdMode::None:
        return "none";
    case AdMode::Fail:
        return "fail";
    }
    // Reached only by a value outside the enumerators. With no default label above, compilers can
    // warn when a new mode lacks a case.
    return "?";
}

const char* AdService::eventName(AdEventType type) {
    switch (type) {
    case AdEventType::InitializationCompleted:
        return "InitializationCompleted";
    case AdEventType::BannerLoaded:
        return "BannerLoaded";
    case AdEventType::BannerLoadFailed:
        return "BannerLoadFailed";
    case AdEventType::BannerClicked:
        return "BannerClicked";
    case AdEventType::BannerScreenPresented:
        return "BannerScreenPresented";
    case AdEventType::BannerScreenDismissed:
        return "BannerScreenDismissed";
    case AdEventType::BannerLeftApplication:
        return "BannerLeftApplication";
    case AdEventType::InterstitialReady:
        return "InterstitialReady";
    case AdEventType::InterstitialLoadFailed:
        return "InterstitialLoadFailed";
    case AdEventType::InterstitialOpened:
        return "InterstitialOpened";
    case AdEventType::InterstitialShown:
        return "InterstitialShown";
    case AdEventType::InterstitialClicked:
        return "InterstitialClicked";
    case AdEventType::InterstitialClosed:
        return "InterstitialClosed";
    case AdEventType::InterstitialShowFailed:
        return "InterstitialShowFailed";
    case AdEventType::RewardedVideoAvailable:
        return "RewardedVideoAvailable";
    case AdEventType::RewardedVideoUnavailable:
        return "RewardedVideoUnavailable";
    case AdEventType::RewardedVideoOpened:
        return "RewardedVideoOpened";
    case AdEventType::RewardedVideoClosed:
        return "RewardedVideoClosed";
    case AdEventType::RewardedVideoShowFailed:
        return "RewardedVideoShowFailed";
    case AdEventType::RewardedVideoClicked:
        return "RewardedVideoClicked";
    case AdEventType::RewardedVideoRewarded:
        return "RewardedVideoRewarded";
    }
    return "?";
}

void AdService::setMode(AdMode mode) {
    if (mode == mode_) return;
    // Taken before mode_ changes, because adsExist reads mode_.
    const bool hadAds = adsExist();
    mode_ = mode;
    // Ready and Fail both have ads, so switching between them reports nothing. Before
    // initialisation nothing is reported either, as initialize announces the availability itself.
    if (!initialized_ || hadAds == adsExist()) return;
    if (adsExist()) {
        queue(AdEventType::RewardedVideoAvailable);
        // Load requests outlive a spell in None mode: after a loadInterstitial, going Ready, None,
        // Ready queues RewardedVideoUnavailable, then RewardedVideoAvailable and
        // InterstitialReady, with no new load call.
        if (interstitialRequested_) queue(AdEventType::InterstitialReady);
        if (bannerRequested_) queue(AdEventType::BannerLoaded);
    } else {
        queue(AdEventType::RewardedVideoUnavailable);
    }
}

AdService::ListenerId AdService::addListener(Listener listener) {
    // Ids count up from 1 and are not reused, so removing an id twice cannot hit a newer listener.
    const ListenerId id = nextListenerId_++;
    listeners_.push_back({id, std::move(listener)});
    return id;
}

void AdService::removeListener(ListenerId id) {
    for (ListenerEntry& entry : listeners_) {
        // Emptying the entry keeps the other indexes in place for a delivery in progress, which
        // skips empty entries.
        if (entry.id == id) entry.listener = nullptr;
    }
    // While delivering, the walk over the list is still going; it drops empty entries when done.
    if (!delivering_) {
        std::erase_if(listeners_, [](const ListenerEntry& e) { return !e.listener; });
    }
}

void AdService::initialize(std::string_view appKey) {
    if (initialized_) {
        log().warn("ads: initialise called again (key \"{}\"); ignored", appKey);
        return;
    }
    // Must be set before the availability check below, since adsExist is false until then.
    initialized_ = true;
    appKey_ = std::string(appKey);
    log().info("ads: simulated ad service started in mode \"{}\"", modeName(mode_));
    queue(AdEventType::InitializationCompleted);
    queue(adsExist() ? AdEventType::RewardedVideoAvailable : AdEventType::RewardedVideoUnavailable);
}

void AdService::onApplicationPause(bool paused) {
    paused_ = paused;
}

void AdService::loadBanner(BannerPosition position) {
    bannerPosition_ = position;
    if (!initialized_) {
        queue(AdEventType::BannerLoadFailed, "the ad service is not initialised");
        return;
    }
    // Remembered even when the load finds no ad, so a later switch out of None mode reports
    // BannerLoaded. A load before initialisation returns above and has to be repeated.
    // bannerWanted_ is left alone, so a banner hidden earlier stays hidden.
    bannerRequested_ = true;
    if (adsExist()) {
        queue(AdEventType::BannerLoaded);
    } else {
        queue(AdEventType::BannerLoadFailed, "no fill");
    }
}

void AdService::displayBanner() {
    bannerWanted_ = true;
}

void AdService::hideBanner() {
    bannerWanted_ = false;
}

int AdService::bannerHeight(int width, int height) {
    // The lower bound of 1 keeps the density above zero for an empty or negative size. Example:
    // 1080 x 1920 gives density 3 and 640 units of height, so 50 units or 150 pixels; turned to
    // 1920 x 1080 it is 360 units tall, so 32 units or 96 pixels.
    const int shortSide = std::max(1, std::min(width, height));
    const float density = static_cast<float>(shortSide) / 360.0f;
    const float tall = static_cast<float>(std::max(0, height)) / density;
    const float dp = tall <= 400.0f ? 32.0f : tall <= 720.0f ? 50.0f : 90.0f;
    return static_cast<int>(std::lround(dp * density));
}

bool AdService::isBannerVisible() const {
    return bannerRequested_ && bannerWanted_ && adsExist();
}

void AdService::loadInterstitial() {
    if (!initialized_) {
        queue(AdEventType::InterstitialLoadFailed, "the ad service is not initialised");
        return;
    }
    interstitialRequested_ = true;
    if (adsExist()) {
        queue(AdEventType::InterstitialReady);
    } else {
        queue(AdEventType::InterstitialLoadFailed, "no fill");
    }
}

bool AdService::isInterstitialReady() const {
    // The request flag is not cleared by a show, so this turns true again as soon as the ad ends,
    // provided the mode still has ads.
    return adsExist() && interstitialRequested_ && !isShowing();
}

void AdService::showInterstitial() {
    // An ad already showing or a missing initialisation would also make isInterstitialReady false;
    // testing them first gives each failure its own detail text.
    if (isShowing()) {
        queue(AdEventType::InterstitialShowFailed, "another ad is showing");
        return;
    }
    if (!initialized_) {
        queue(AdEventType::InterstitialShowFailed, "the ad service is not initialised");
        return;
    }
    if (!isInterstitialReady()) {
        queue(AdEventType::InterstitialShowFailed, "no interstitial is loaded");
        return;
    }
    // The counter moves only in Fail mode and only for shows that passed the checks above: the
    // first makes it 1, which is odd and fails, the second makes it 2 and plays. Changing the mode
    // does not reset it.
    if (mode_ == AdMode::Fail && ++failModeInterstitialShows_ % 2 == 1) {
        queue(AdEventType::InterstitialShowFailed, "simulated failure to show");
        return;
    }
    showing_ = AdKind::Interstitial;
    elapsedSeconds_ = 0.0;
    queue(AdEventType::InterstitialOpened);
    queue(AdEventType::InterstitialShown);
}

bool AdService::isRewardedVideoAvailable() const {
    return adsExist() && !isShowing();
}

void AdService::showRewardedVideo() {
    if (isShowing()) {
        queue(AdEventType::RewardedVideoShowFailed, "another ad is showing");
        return;
    }
    if (!initialized_) {
        queue(AdEventType::RewardedVideoShowFailed, "the ad service is not initialised");
        return;
    }
    // Unlike an interstitial, a rewarded video needs no load call; initialisation and a mode with
    // ads are enough.
    if (!isRewardedVideoAvailable()) {
        queue(AdEventType::RewardedVideoShowFailed, "no rewarded video is available");
        return;
    }
    if (mode_ == AdMode::Fail && ++failModeRewardedShows_ % 2 == 1) {
        queue(AdEventType::RewardedVideoShowFailed, "simulated failure to show");
        return;
    }
    showing_ = AdKind::RewardedVideo;
    elapsedSeconds_ = 0.0;
    queue(AdEventType::RewardedVideoOpened);
}

void AdService::update(float unscaledDt) {
    // Delivering first lets listeners hear Opened before the ad can end, even when one long frame
    // covers its whole length. An ad that a listener starts here already receives this frame's
    // time.
    deliver();
    // A zero, negative, infinite or NaN frame time is ignored; adding a NaN would leave the sum
    // unable to reach the end.
    if (isShowing() && !paused_ && std::isfinite(unscaledDt) && unscaledDt > 0.0f) {
        elapsedSeconds_ += static_cast<double>(unscaledDt);
        if (elapsedSeconds_ + endSlackSeconds >= static_cast<double>(playSeconds)) finishShowing(true);
        // Sends the end events in this same frame. An ad started by a listener here gets its first
        // time on the next update.
        deliver();
    }
}

float AdService::remainingSeconds() const {
    if (!isShowing()) return 0.0f;
    return static_cast<float>(std::max(0.0, static_cast<double>(playSeconds) - elapsedSeconds_));
}

void AdService::close() {
    if (isShowing()) finishShowing(false);
}

void AdService::skipToEnd() {
    if (isShowing()) finishShowing(true);
}

void AdService::clickAd() {
    // With no ad showing neither test matches and nothing is queued. A click does not end the ad
    // or change its time.
    if (showing_ == AdKind::Interstitial) queue(AdEventType::InterstitialClicked);
    if (showing_ == AdKind::RewardedVideo) queue(AdEventType::RewardedVideoClicked);
}

void AdService::clickBanner() {
    if (!isBannerVisible()) return;
    queue(AdEventType::BannerClicked);
    queue(AdEventType::BannerScreenPresented);
    queue(AdEventType::BannerScreenDismissed);
}

void AdService::finishShowing(bool playedToEnd) {
    const AdKind kind = showing_;
    // Cleared before the readiness check below, which is false while an ad shows and would
    // suppress the next InterstitialReady.
    showing_ = AdKind::None;
    elapsedSeconds_ = 0.0;
    if (kind == AdKind::Interstitial) {
        queue(AdEventType::InterstitialClosed);
        // The network loads the next one by itself.
        if (isInterstitialReady()) queue(AdEventType::InterstitialReady);
    } else if (kind == AdKind::RewardedVideo) {
        // The reward is queued ahead of Closed, so a listener knows the outcome by the time the ad
        // closes.
        if (playedToEnd && mode_ != AdMode::Fail) queue(AdEventType::RewardedVideoRewarded);
        queue(AdEventType::RewardedVideoClosed);
    }
}

void AdService::queue(AdEventType type, std::string detail) {
    // Logged at queueing time, ahead of delivery, and before detail is moved into the event.
    if (!detail.empty()) log().debug("ads: {}: {}", eventName(type), detail);
    queue_.push_back({type, std::move(detail)});
}

void AdService::deliver() {
    // A listener that calls into the service queues more events; this loop delivers them after the
    // current one, never from inside another listener's call.
    if (delivering_) return;
    delivering_ = true;
    while (!queue_.empty()) {
        const AdEvent event = std::move(queue_.front());
        // The event leaves the queue before any listener runs, so whatever listeners queue lines
        // up behind the events already waiting.
        queue_.pop_front();
        // Listeners added while this event is delivered hear from the next one on.
        const std::size_t count = listeners_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (!listeners_[i].listener) continue;
            // A copy: the listener may add listeners, which can move the list.
            const Listener listener = listeners_[i].listener;
            // The copy also keeps the running function alive if the listener removes itself, which
            // empties its entry in the list.
            listener(event);
        }
    }
    delivering_ = false;
    // Entries emptied during delivery are erased only now, when no index into the list is in use.
    std::erase_if(listeners_, [](const ListenerEntry& e) { return !e.listener; });
}

} // namespace bw::platform
