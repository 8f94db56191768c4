#include "app/Runner.h"

#include "app/Autopilot.h"

#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/DeviceClock.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/World.h"

#include <memory>

namespace bw::app {

struct Game::Impl {
    std::unique_ptr<platform::World> world;
    platform::PrefsStore prefs;
    platform::AnalyticsSink analytics;
    platform::Haptics haptics;
    platform::AdService ads;
    std::unique_ptr<platform::DeviceClock> clock;
    std::unique_ptr<Autopilot> autopilot;
    bool shutDown = false;
};

Game::Game(const Options& options) : options_(options), impl_(new Impl) {
    impl_->ads.setMode(platform::AdService::modeFromName(options_.ads).value_or(platform::AdMode::Ready));
    platform::WorldConfig config;
    config.contentDir = options_.contentDir;
    config.seed = options_.seed;
    impl_->world = std::make_unique<platform::World>(config);
}

Game::~Game() {
    shutdown();
    delete impl_;
}

platform::World& Game::world() {
    return *impl_->world;
}

bool Game::boot(std::string& error) {
    platform::World& w = *impl_->world;
    std::error_code ec;
    std::filesystem::create_directories(options_.dataDir, ec);

    // The store logs what it found (a file it could only read, one it could not open); the factories'
    // canvases tell the player while progress cannot be saved, and every frame retries the writes.
    impl_->prefs.open(options_.dataDir);
    const std::string analyticsError = impl_->analytics.open(options_.dataDir);
    if (!analyticsError.empty()) platform::log().warn("analytics: {}; events are dropped", analyticsError);

    auto unscaled = [&w] { return w.time().unscaledTime(); };
    if (!options_.clock.empty()) {
        std::string clockError;
        const auto start = platform::LocalDateTime::parse(options_.clock, &clockError);
        if (!start) {
            error = "--clock: " + clockError;
            return false;
        }
        impl_->clock = std::make_unique<platform::DeviceClock>(*start, unscaled);
    } else {
        impl_->clock = std::make_unique<platform::DeviceClock>(unscaled);
    }

    platform::Services& s = w.services();
    s.prefs = &impl_->prefs;
    s.analytics = &impl_->analytics;
    s.haptics = &impl_->haptics;
    s.clock = impl_->clock.get();
    s.ads = &impl_->ads;

    if (options_.autopilot) {
        impl_->autopilot = std::make_unique<Autopilot>(w, options_.seed, glm::ivec2(options_.width, options_.height));
        if (!options_.autopilotLog.empty() && !impl_->autopilot->openLog(options_.autopilotLog, error)) return false;
    }

    if (options_.bareScene) return w.loadSceneNow(*options_.bareScene, error);
    constexpr int bootBuildIndex = 0;
    if (!w.loadSceneNow(bootBuildIndex, error)) return false;
    if (!options_.scene || *options_.scene == bootBuildIndex) return true;
    // A returning player at the chosen scene: the boot scene's kept objects (save data, sound, ads) start as
    // at a normal start, and the scene they would load next is replaced by the chosen one.
    w.startPendingNow();
    return w.loadSceneNow(*options_.scene, error);
}

Autopilot* Game::autopilot() {
    return impl_->autopilot.get();
}

platform::AdService& Game::ads() {
    return impl_->ads;
}

void Game::frame(double unscaledSeconds) {
    // The ad service runs on real time and delivers its events before the frame.
    impl_->ads.update(static_cast<float>(unscaledSeconds));
    // The autopilot holds the joystick as a person's hand would, for the whole frame.
    if (impl_->autopilot) impl_->autopilot->beforeFrame();
    impl_->world->step(unscaledSeconds);
    impl_->prefs.retrySaving();
    ++framesRun_;
}

bool Game::controlOp(const std::string& op, const nlohmann::json& r, nlohmann::json& reply, std::string& error) {
    if (op != "ads") return false;
    platform::AdService& ads = impl_->ads;
    if (r.contains("mode")) {
        const auto mode =
            r["mode"].is_string() ? platform::AdService::modeFromName(r["mode"].get<std::string>()) : std::nullopt;
        if (!mode) {
            error = "\"mode\" must be \"ready\", \"none\" or \"fail\"";
            return true;
        }
        ads.setMode(*mode);
    }
    if (r.contains("action")) {
        const std::string action = r["action"].is_string() ? r["action"].get<std::string>() : "";
        if (action == "close")
            ads.close();
        else if (action == "skip")
            ads.skipToEnd();
        else if (action == "click")
            ads.clickAd();
        else if (action == "clickBanner")
            ads.clickBanner();
        else {
            error = "\"action\" must be close, skip, click or clickBanner";
            return true;
        }
    }
    const platform::AdKind kind = ads.showingKind();
    reply["showing"] = kind == platform::AdKind::Interstitial    ? "interstitial"
                       : kind == platform::AdKind::RewardedVideo ? "rewardedVideo"
                                                                 : "none";
    reply["remainingSeconds"] = ads.remainingSeconds();
    reply["mode"] = platform::AdService::modeName(ads.mode());
    reply["initialized"] = ads.isInitialized();
    reply["bannerVisible"] = ads.isBannerVisible();
    return true;
}

void Game::shutdown() {
    if (impl_ == nullptr || impl_->shutDown) return;
    impl_->shutDown = true;
    if (impl_->autopilot) impl_->autopilot->finish();
    impl_->world->sendApplicationPause(true);
    impl_->world->sendApplicationQuit();
    impl_->prefs.save();
}

} // namespace bw::app
