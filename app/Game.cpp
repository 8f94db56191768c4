#include "app/Runner.h"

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
    std::unique_ptr<platform::DeviceClock> clock;
    bool shutDown = false;
};

Game::Game(const Options& options) : options_(options), impl_(new Impl) {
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

    const platform::PrefsOpenResult opened = impl_->prefs.open(options_.dataDir);
    if (!opened.ok) platform::log().warn("prefs: {}; progress is kept for this run only", opened.error);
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

    const int first = options_.scene.value_or(0);
    return w.loadSceneNow(first, error);
}

void Game::frame(double unscaledSeconds) {
    impl_->world->step(unscaledSeconds);
    ++framesRun_;
}

void Game::shutdown() {
    if (impl_ == nullptr || impl_->shutDown) return;
    impl_->shutDown = true;
    impl_->world->sendApplicationPause(true);
    impl_->world->sendApplicationQuit();
    impl_->prefs.save();
}

} // namespace bw::app
