/*
 * Plays scripted calls against an AdService, one numbered update at a time, and compares the
 * events its listeners hear with an expected timeline. Each scenario runs on a fresh service: its
 * actions are applied just before the update they name, and the listener files each event under
 * the current update number. Both timelines are then flattened to text, so a missing, extra, early
 * or reordered event fails the comparison. Smaller cases cover changing the listener list during
 * delivery, the reason texts of failures, and the mode names.
 */
#include "platform/AdService.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

using bw::platform::AdEvent;
using bw::platform::AdEventType;
using bw::platform::AdKind;
using bw::platform::AdMode;
using bw::platform::AdService;
using E = AdEventType;

namespace {

// The service is stepped by this amount and never by a real clock, so 180 updates make 3 s on any
// machine. The sum is built from rounded floats, which is why remaining times are compared with a
// tolerance.
constexpr float frameSeconds = 1.0f / 60.0f;

// Something done between two updates; `before` is the number of the update it precedes (1 = first).
struct Action {
    // Must lie between 1 and the scenario's update count, or the action never runs. Actions with
    // the same number run in the order they are listed.
    int before;
    std::function<void(AdService&)> act;
};

struct Scenario {
    const char* name;
    AdMode mode;
    std::vector<Action> actions;
    // Runs past the last expected event on purpose: the silent updates at the end would expose a
    // stray late event.
    int updates;
    // Update number -> the events it delivers, in order. Every other update delivers nothing.
    std::map<int, std::vector<E>> expected;
};

// Makes one string per event, such as "181 RewardedVideoRewarded", so a failed comparison prints
// readable names. The map is ordered by update and each vector keeps delivery order, so the result
// is in the order heard.
std::vector<std::string> flatten(const std::map<int, std::vector<E>>& timeline) {
    std::vector<std::string> out;
    for (const auto& [update, events] : timeline) {
        for (E e : events) out.push_back(std::to_string(update) + " " + AdService::eventName(e));
    }
    return out;
}

// Runs a scenario at 60 updates per second. Like the game's ad flow, a listener answers the service's
// initialisation by loading a banner and an interstitial and displaying the banner.
std::map<int, std::vector<E>> run(const Scenario& s) {
    // A new service for each scenario keeps ad state and the odd or even turn of Fail mode from
    // leaking into the next one.
    AdService ads(s.mode);
    std::map<int, std::vector<E>> seen;
    int update = 0;
    ads.addListener([&](const AdEvent& e) {
        // The entry is created only when an event arrives, so silent updates leave none. An event
        // raised directly by an action and one delivered by the following update get the same
        // number, because the counter is set before both.
        seen[update].push_back(e.type);
        // These calls are made from inside a delivery, and their results are still expected on
        // update 1. The banner is displayed without waiting for BannerLoaded.
        if (e.type == E::InitializationCompleted) {
            ads.loadBanner();
            ads.displayBanner();
            ads.loadInterstitial();
        }
    });
    // Counts with the outer variable, not one local to the loop, because the listener reads it by
    // reference.
    for (update = 1; update <= s.updates; ++update) {
        for (const Action& a : s.actions) {
            if (a.before == update) a.act(ads);
        }
        ads.update(frameSeconds);
    }
    return seen;
}

Action at(int before, std::function<void(AdService&)> act) {
    return {before, std::move(act)};
}
Action init(int before) {
    return at(before, [](AdService& a) { a.initialize("app-key"); });
}
Action showVideo(int before) {
    return at(before, [](AdService& a) { a.showRewardedVideo(); });
}
Action showInterstitial(int before) {
    return at(before, [](AdService& a) { a.showInterstitial(); });
}

} // namespace

// A full-screen ad shown between updates n-1 and n opens on update n and plays 3 s of real time: 180
// updates at 60 per second, n to n+179, so it ends on update n+179 and not one update earlier or later.
TEST(AdService, EachScenarioDeliversExactlyTheseEventsOnTheseUpdates) {
    // Each entry gives the name, mode, actions, update count and expected events. Updates absent
    // from the last part are checked too: going from Fail to Ready on update 8 must report
    // nothing, since the ads were already available.
    const Scenario scenarios[] = {
        {"ready: a video rewards then closes, an interstitial closes and reloads",
         AdMode::Ready,
         {init(1), showVideo(2),
          at(181,
             [](AdService& a) {
                 // The video opened on update 2, and updates 2 to 180 have used 179 of its 180
                 // frames, so exactly one is left.
                 EXPECT_EQ(a.showingKind(), AdKind::RewardedVideo);
                 EXPECT_NEAR(a.remainingSeconds(), frameSeconds, 1e-5f);
                 EXPECT_FALSE(a.isRewardedVideoAvailable());
             }),
          showInterstitial(182), at(183, [](AdService& a) { EXPECT_FALSE(a.isInterstitialReady()); }),
          at(362, [](AdService& a) { EXPECT_TRUE(a.isInterstitialReady() && a.isRewardedVideoAvailable()); })},
         400,
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {2, {E::RewardedVideoOpened}},
          {181, {E::RewardedVideoRewarded, E::RewardedVideoClosed}},
          {182, {E::InterstitialOpened, E::InterstitialShown}},
          {361, {E::InterstitialClosed, E::InterstitialReady}}}},

        {"fail: odd shows fail at once, even shows play and close without reward",
         AdMode::Fail,
         {init(1), showVideo(2), showVideo(3), showInterstitial(183), showInterstitial(184), showVideo(364),
          showVideo(365)},
         560,
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {2, {E::RewardedVideoShowFailed}},
          {3, {E::RewardedVideoOpened}},
          {182, {E::RewardedVideoClosed}},
          {183, {E::InterstitialShowFailed}},
          {184, {E::InterstitialOpened, E::InterstitialShown}},
          {363, {E::InterstitialClosed, E::InterstitialReady}},
          {364, {E::RewardedVideoShowFailed}},
          {365, {E::RewardedVideoOpened}},
          {544, {E::RewardedVideoClosed}}}},

        {"none: nothing loads and every show fails",
         AdMode::None,
         {init(1), showVideo(2), showInterstitial(3),
          at(4,
             [](AdService& a) {
                 // The listener did ask for the banner to be displayed, but its load failed, so it
                 // must not count as visible.
                 EXPECT_FALSE(a.isRewardedVideoAvailable());
                 EXPECT_FALSE(a.isInterstitialReady());
                 EXPECT_FALSE(a.isBannerVisible());
                 EXPECT_FALSE(a.isShowing());
             })},
         10,
         {{1,
           {E::InitializationCompleted, E::RewardedVideoUnavailable, E::BannerLoadFailed, E::InterstitialLoadFailed}},
          {2, {E::RewardedVideoShowFailed}},
          {3, {E::InterstitialShowFailed}}}},

        {"closing a video before its end gives no reward",
         AdMode::Ready,
         {init(1), showVideo(2),
          at(92,
             [](AdService& a) {
                 // Updates 2 to 91 are 90 frames, or 1.5 s of the 3 s.
                 EXPECT_NEAR(a.remainingSeconds(), 1.5f, 1e-5f);
                 a.close();
                 // The ad stops showing as soon as it is closed, before the next update runs. The
                 // scenario then continues well past update 181, where the video would have ended,
                 // to show that no late reward comes.
                 EXPECT_FALSE(a.isShowing());
             })},
         400,
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {2, {E::RewardedVideoOpened}},
          {92, {E::RewardedVideoClosed}}}},

        {"skipping to the end rewards on the next update",
         AdMode::Ready,
         {init(1), showVideo(2), at(12, [](AdService& a) { a.skipToEnd(); })},
         200,
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {2, {E::RewardedVideoOpened}},
          {12, {E::RewardedVideoRewarded, E::RewardedVideoClosed}}}},

        {"a pause holds the ad's clock",
         AdMode::Ready,
         {init(1), showVideo(2), at(62, [](AdService& a) { a.onApplicationPause(true); }),
          at(662, [](AdService& a) { a.onApplicationPause(false); })},
         900,
         // 60 updates before the pause, 120 after it: 662 + 119.
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {2, {E::RewardedVideoOpened}},
          {781, {E::RewardedVideoRewarded, E::RewardedVideoClosed}}}},

        {"a second show while one plays fails and leaves the first alone",
         AdMode::Ready,
         {init(1), showVideo(2), showInterstitial(50), showVideo(51)},
         200,
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {2, {E::RewardedVideoOpened}},
          {50, {E::InterstitialShowFailed}},
          {51, {E::RewardedVideoShowFailed}},
          {181, {E::RewardedVideoRewarded, E::RewardedVideoClosed}}}},

        {"clicks on the showing ad and on the banner",
         AdMode::Ready,
         {init(1), showInterstitial(2), at(3, [](AdService& a) { a.clickAd(); }),
          at(200, [](AdService& a) { a.clickBanner(); }),
          at(201,
             [](AdService& a) {
                 // Update 201 has no expected events, so neither hiding the banner nor the click
                 // after it may report anything.
                 a.hideBanner();
                 a.clickBanner(); // a hidden banner cannot be clicked
             })},
         210,
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {2, {E::InterstitialOpened, E::InterstitialShown}},
          {3, {E::InterstitialClicked}},
          {181, {E::InterstitialClosed, E::InterstitialReady}},
          {200, {E::BannerClicked, E::BannerScreenPresented, E::BannerScreenDismissed}}}},

        {"switching modes reports what became available or went away",
         AdMode::Ready,
         {init(1), at(5, [](AdService& a) { a.setMode(AdMode::None); }), showVideo(6),
          at(7, [](AdService& a) { a.setMode(AdMode::Fail); }), at(8, [](AdService& a) { a.setMode(AdMode::Ready); })},
         10,
         {{1, {E::InitializationCompleted, E::RewardedVideoAvailable, E::BannerLoaded, E::InterstitialReady}},
          {5, {E::RewardedVideoUnavailable}},
          {6, {E::RewardedVideoShowFailed}},
          {7, {E::RewardedVideoAvailable, E::InterstitialReady, E::BannerLoaded}}}},

        {"calls before initialisation fail",
         AdMode::Ready,
         {at(1,
             [](AdService& a) {
                 // Nothing initialises the service here, so the listener never makes its own loads
                 // and only these two failures are heard.
                 a.loadInterstitial();
                 a.showRewardedVideo();
             })},
         5,
         {{1, {E::InterstitialLoadFailed, E::RewardedVideoShowFailed}}}},
    };
    for (const Scenario& s : scenarios) {
        // Also labels failures of the checks inside the actions, since they run within this scope.
        SCOPED_TRACE(s.name);
        EXPECT_EQ(flatten(run(s)), flatten(s.expected));
    }
}

TEST(AdService, ListenersHearEventsInOrderAndMayComeAndGoDuringDelivery) {
    AdService ads;
    std::vector<std::string> heard;
    // Filled in only after the first listener is registered, so that listener captures it by
    // reference and reads the real id at delivery time.
    AdService::ListenerId second = 0;
    bool addedLate = false;
    ads.addListener([&](const AdEvent& e) {
        heard.push_back(std::string("first ") + AdService::eventName(e.type));
        // The first listener drops the second before it hears anything, and adds a late one.
        ads.removeListener(second);
        // Without this guard every event would add another late listener.
        if (!addedLate) {
            addedLate = true;
            // The new listener misses the event being delivered and hears from the next one on, so
            // its first entry is RewardedVideoAvailable.
            ads.addListener(
                [&](const AdEvent& late) { heard.push_back(std::string("late ") + AdService::eventName(late.type)); });
        }
    });
    second = ads.addListener([&](const AdEvent&) { heard.push_back("second"); });
    ads.addListener([&](const AdEvent& e) { heard.push_back(std::string("third ") + AdService::eventName(e.type)); });

    // No listener loads a banner or interstitial here, so just two events follow. On the second,
    // the first listener removes an id that is already gone, which must have no effect.
    ads.initialize("app-key");
    ads.update(frameSeconds);
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "first InitializationCompleted",
                         "third InitializationCompleted",
                         "first RewardedVideoAvailable",
                         "third RewardedVideoAvailable",
                         "late RewardedVideoAvailable",
                     }));
}

TEST(AdService, FailuresSayWhy) {
    AdService ads(AdMode::None);
    std::vector<std::string> details;
    ads.addListener([&](const AdEvent& e) {
        // Events without a reason, such as InitializationCompleted, are left out of the list.
        if (!e.detail.empty()) details.push_back(std::string(AdService::eventName(e.type)) + ": " + e.detail);
    });
    // Has to come before initialisation: the same call made afterwards fails for a different
    // reason, as the last entry shows.
    ads.showRewardedVideo();
    ads.initialize("app-key");
    // Made before any update, yet the expected reason is the lack of an ad and not a missing
    // initialisation, so initialising takes effect at once for later calls.
    ads.loadInterstitial();
    ads.showRewardedVideo();
    // No time passes in this update, so the failures must not depend on the clock to be heard.
    ads.update(0.0f);
    EXPECT_EQ(details, (std::vector<std::string>{
                           "RewardedVideoShowFailed: the ad service is not initialised",
                           "InterstitialLoadFailed: no fill",
                           "RewardedVideoShowFailed: no rewarded video is available",
                       }));
}

TEST(AdService, ModesAreNamedAsOnTheCommandLine) {
    for (AdMode mode : {AdMode::Ready, AdMode::None, AdMode::Fail}) {
        // An unknown name yields an empty result, which equals no mode, so a mode whose name does
        // not read back fails here.
        EXPECT_EQ(AdService::modeFromName(AdService::modeName(mode)), mode);
    }
    // The spellings are fixed separately, because the round trip above would still pass if both
    // directions changed together.
    EXPECT_EQ(AdService::modeFromName("ready"), AdMode::Ready);
    EXPECT_EQ(AdService::modeFromName("none"), AdMode::None);
    EXPECT_EQ(AdService::modeFromName("fail"), AdMode::Fail);
    // Matching is case-sensitive, and an unmatched name gives no value instead of a default mode.
    EXPECT_FALSE(AdService::modeFromName("Ready").has_value());
    EXPECT_FALSE(AdService::modeFromName("").has_value());
}
