#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform {

/// How the simulated ad network behaves (`--ads ready|none|fail`).
enum class AdMode {
    /// Banners, interstitials and rewarded videos are always there; every show plays to its end.
    Ready,
    /// Nothing ever loads: no banner, no interstitial, no rewarded video.
    None,
    /// Everything loads, but shows go wrong: of each format, the 1st, 3rd, 5th... show fails at once,
    /// and the 2nd, 4th... plays out and closes without a reward.
    Fail,
};

/// The full-screen ad showing now, if any.
enum class AdKind { None, Interstitial, RewardedVideo };

enum class BannerPosition { Bottom, Top };

/// Everything the ad service reports to the game.
enum class AdEventType {
    InitializationCompleted,
    BannerLoaded,
    BannerLoadFailed,
    BannerClicked,
    BannerScreenPresented,
    BannerScreenDismissed,
    BannerLeftApplication,
    InterstitialReady,
    InterstitialLoadFailed,
    InterstitialOpened,
    InterstitialShown,
    InterstitialClicked,
    InterstitialClosed,
    InterstitialShowFailed,
    RewardedVideoAvailable,
    RewardedVideoUnavailable,
    RewardedVideoOpened,
    RewardedVideoClosed,
    RewardedVideoShowFailed,
    RewardedVideoClicked,
    RewardedVideoRewarded,
};

struct AdEvent {
    AdEventType type;
    /// Why, for the failure events; empty otherwise.
    std::string detail;
};

/// A simulated ad mediation service with the operations and events of a real one. It runs on real
/// (unscaled) time: the engine calls `update` every frame, and that is the only place events are
/// delivered. An operation queues the events it causes; the next `update` delivers everything queued, in
/// order, to every listener in the order they were added (events queued by a listener during delivery
/// follow in the same `update`), then advances the ad that is showing, whose end events arrive in the
/// same `update`. So a rewarded video shown between two frames is opened on the next update and, at 60
/// frames per second, rewarded and closed on the 180th.
///
/// Single-threaded, like the engine; nothing here blocks or throws.
class AdService {
public:
    using Listener = std::function<void(const AdEvent&)>;
    using ListenerId = int;

    /// How long a full-screen ad plays, in real seconds.
    static constexpr float playSeconds = 3.0f;

    explicit AdService(AdMode mode = AdMode::Ready);

    /// "ready", "none" or "fail"; empty for anything else.
    static std::optional<AdMode> modeFromName(std::string_view name);
    static const char* modeName(AdMode mode);
    /// The event's name as the control channel and the logs show it, e.g. "RewardedVideoRewarded".
    static const char* eventName(AdEventType type);

    AdMode mode() const { return mode_; }
    /// Switches the behaviour from now on. Availability that changes with it is reported
    /// (RewardedVideoAvailable/Unavailable, InterstitialReady); an ad already showing plays on as it began.
    void setMode(AdMode mode);

    /// Listeners get every event; removing one (even from inside a listener) stops its calls at once.
    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // The operations the game calls.

    /// Starts the service with the application's key. Reports InitializationCompleted, then whether
    /// rewarded videos are available. A second call is ignored.
    void initialize(std::string_view appKey);
    bool isInitialized() const { return initialized_; }
    const std::string& appKey() const { return appKey_; }
    /// Passes the application's pause state on. While paused, a showing ad's time stands still.
    void onApplicationPause(bool paused);
    bool isPaused() const { return paused_; }

    /// Loads a banner of the network's smart size (the screen's width, `bannerHeight` tall) at `position`.
    /// As a network's banner view does, a loaded banner shows at once and stays until hidden.
    void loadBanner(BannerPosition position = BannerPosition::Bottom);
    /// Puts a hidden banner back on screen, and `hideBanner` takes it off; neither loads one.
    void displayBanner();
    void hideBanner();
    /// The smart banner's height in pixels on a screen of `width` x `height`: 32, 50 or 90 density-independent
    /// pixels for a screen up to 400, up to 720 or more than 720 of them tall, with a phone's density (the
    /// short side is 360 of them).
    static int bannerHeight(int width, int height);

    /// Loads an interstitial once; after each show the service loads the next one by itself (reporting
    /// InterstitialReady again), so one load keeps interstitials coming.
    void loadInterstitial();
    bool isInterstitialReady() const;
    /// Shows the loaded interstitial: Opened and Shown, then Closed after `playSeconds`. Without one
    /// loaded, or while another ad shows, reports InterstitialShowFailed.
    void showInterstitial();

    bool isRewardedVideoAvailable() const;
    /// Shows a rewarded video: Opened, then Rewarded and Closed after `playSeconds`. Without one
    /// available, or while another ad shows, reports RewardedVideoShowFailed.
    void showRewardedVideo();

    /// Delivers queued events and advances the showing ad by `unscaledDt` real seconds.
    void update(float unscaledDt);

    // What the windowed overlay and the control channel read and do.

    bool isShowing() const { return showing_ != AdKind::None; }
    AdKind showingKind() const { return showing_; }
    /// Real seconds left of the showing ad; 0 when none shows.
    float remainingSeconds() const;
    bool isBannerVisible() const;
    BannerPosition bannerPosition() const { return bannerPosition_; }
    /// A person pressing the ad's close button: the ad closes now, and a rewarded video closed before its
    /// end gives no reward.
    void close();
    /// Ends the showing ad as if it had played to its end (rewarded videos reward, except in Fail mode).
    void skipToEnd();
    /// A person clicking the showing ad (InterstitialClicked or RewardedVideoClicked).
    void clickAd();
    /// A person clicking the visible banner: BannerClicked, then the network's landing screen is
    /// presented and dismissed (BannerScreenPresented, BannerScreenDismissed). The simulation never
    /// leaves the application, so BannerLeftApplication is never reported.
    void clickBanner();

private:
    struct ListenerEntry {
        ListenerId id;
        Listener listener; // empty once removed
    };

    void queue(AdEventType type, std::string detail = {});
    void deliver();
    void finishShowing(bool playedToEnd);
    bool adsExist() const { return initialized_ && mode_ != AdMode::None; }

    AdMode mode_;
    std::vector<ListenerEntry> listeners_;
    ListenerId nextListenerId_ = 1;
    std::deque<AdEvent> queue_;
    bool delivering_ = false;

    bool initialized_ = false;
    std::string appKey_;
    bool paused_ = false;

    bool bannerRequested_ = false;
    bool bannerWanted_ = true; // until hidden
    BannerPosition bannerPosition_ = BannerPosition::Bottom;
    bool interstitialRequested_ = false;

    AdKind showing_ = AdKind::None;
    double elapsedSeconds_ = 0.0;
    // Shows asked for in Fail mode, per format: odd ones fail, even ones close without reward.
    int failModeInterstitialShows_ = 0;
    int failModeRewardedShows_ = 0;
};

} // namespace bw::platform
