/*
 * Runs one game from boot to shutdown around a platform world: it wires the preferences,
 * analytics, haptics, clock and ads into the world's services, then loads the first scene. Boot
 * order matters, because the record's header takes the clock's start and the stored preferences
 * before a scene loads. Each frame is then recorded, given its ad events and autopilot input,
 * stepped, and recorded again with its outcome. While a record is kept, a file-level pointer lets
 * the crash callback find the game and write a report next to the record.
 */
#include "app/Runner.h"

#include "app/Autopilot.h"
#include "app/CrashHandler.h"
#include "app/Recorder.h"

#include "platform/AdService.h"
#include "platform/AnalyticsSink.h"
#include "platform/DeviceClock.h"
#include "platform/Haptics.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/World.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "bw_version.h"

namespace bw::app {

// Owned through a raw pointer that the destructor deletes after shutdown. Members are destroyed in
// reverse order, so the autopilot, which holds a reference to the world, goes before it.
struct Game::Impl {
    std::unique_ptr<platform::World> world;
    platform::PrefsStore prefs;
    platform::AnalyticsSink analytics;
    platform::Haptics haptics;
    platform::AdService ads;
    std::unique_ptr<platform::DeviceClock> clock;
    std::unique_ptr<Autopilot> autopilot;
    std::unique_ptr<Recorder> recorder;
    // Makes shutdown run once, though the destructor calls it again after an explicit call.
    bool shutDown = false;
};

namespace {

constexpr const char* replaysFolder = "replays";
constexpr const char* rollingName = "rolling.bwr";
constexpr const char* rollingPreviousName = "rolling.1.bwr";
// A rolling record past this size stops (a session of days); crash reports and saved copies kept.
constexpr std::size_t rollingMaxBytes = 64u << 20;
constexpr std::size_t keptCrashReports = 5;
constexpr std::size_t keptSavedReplays = 10;

// The game whose record a crash report takes (one game per process).
Game* crashingGame = nullptr;

// Year first and seconds last, all zero-padded, so sorting file names by text also sorts them by
// local time.
std::string localStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Leaves the newest `keep` files of `dir` whose names start with `prefix`.
void pruneOldest(const std::filesystem::path& dir, const std::string& prefix, std::size_t keep) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) files.push_back(e.path());
    // Also covers a folder that could not be read: the error code form of the iterator yields no
    // files instead of throwing.
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end());
    // With 7 files and keep at 5, i takes 0 and 1, which removes the two lowest names. A failed
    // removal is ignored and the loop goes on.
    for (std::size_t i = 0; i + keep < files.size(); ++i) std::filesystem::remove(files[i], ec);
}

// A unique new file name in `dir`: prefix, local time, and a counter when that name is taken.
std::filesystem::path freshName(const std::filesystem::path& dir, const std::string& prefix) {
    const std::string stamp = localStamp();
    std::filesystem::path p = dir / (prefix + stamp + ".bwr");
    // The counter starts at 2, so a second file within the same second gets the stamp followed by
    // "-2", a third "-3".
    for (int n = 2; std::filesystem::exists(p); ++n) p = dir / (prefix + stamp + "-" + std::to_string(n) + ".bwr");
    return p;
}

// Called from the signal handler by way of the crash callback. Without an active recorder there is
// nothing to replay, so no report is written.
void writeCrashReport(const std::string& description) {
    Game* game = crashingGame;
    if (game == nullptr || game->recorder() == nullptr) return;
    // framesRun_ counts finished frames and rises only after the world's step, so a crash during a
    // step belongs to the next number: after 41 finished frames the report says 42.
    std::string text = "crash in frame " + std::to_string(game->framesRun() + 1) + ": " + description + "log:\n";
    for (const std::string& line : platform::recentLogLines()) text += "  " + line + "\n";
    // Reports go beside the record in use, which is the replays folder for a rolling record and
    // the chosen file's own folder for a named one.
    const std::filesystem::path dir = game->recorder()->file().parent_path();
    const std::filesystem::path file = freshName(dir, "crash-");
    if (game->recorder()->writeCrashReport(file.c_str(), static_cast<std::uint64_t>(game->framesRun() + 1), text))
        std::fprintf(stderr, "crash: report written to %s (replay it with --replay)\n", file.c_str());
    else
        std::fprintf(stderr, "crash: could not write a report to %s\n", file.c_str());
    pruneOldest(dir, "crash-", keptCrashReports);
}

} // namespace

const char* programVersion() {
    return BW_VERSION;
}

Game::Game(const Options& options) : options_(options), impl_(new Impl) {
    // A mode name that is not recognised falls back to Ready.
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

// Returns false with error set when the run cannot start. Unopened analytics only cost a warning,
// while a bad clock text, an autopilot log that cannot be written or a scene that fails to load
// ends the boot.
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
    // A clock start taken from a record wins over one given as an option; with neither, the clock
    // gets no fixed start. The two texts use different formats, hence the separate parsers.
    if (!options_.clockStored.empty()) {
        std::string clockError;
        const auto start = platform::LocalDateTime::fromBinaryText(options_.clockStored, &clockError);
        if (!start) {
            error = "the record's clock start: " + clockError;
            return false;
        }
        impl_->clock = std::make_unique<platform::DeviceClock>(*start, unscaled);
    } else if (!options_.clock.empty()) {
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

    // The services are plain pointers into Impl and are set before a scene loads, so the scene's
    // objects find them from their first call.
    platform::Services& s = w.services();
    s.prefs = &impl_->prefs;
    s.analytics = &impl_->analytics;
    s.haptics = &impl_->haptics;
    s.clock = impl_->clock.get();
    s.ads = &impl_->ads;

    if (options_.autopilot) {
        impl_->autopilot = std::make_unique<Autopilot>(w, options_.seed, glm::ivec2(options_.width, options_.height));
        if (!options_.autopilotLog.empty() && !impl_->autopilot->openLog(options_.autopilotLog, error)) return false;
        impl_->autopilot->setHiresHelpers(!options_.autopilotNoHires);
    }

    // Needs the clock, which the header asks for its start time, and must come before scene
    // loading so that the header's preferences are those the run began with.
    if (!startRecording(error)) return false;

    // Loads this scene alone, without the boot scene and its kept objects.
    if (options_.bareScene) return w.loadSceneNow(*options_.bareScene, error);
    constexpr int bootBuildIndex = 0;
    if (!w.loadSceneNow(bootBuildIndex, error)) return false;
    if (!options_.sceneFile.empty()) {
        // As --scene, with a file that has no build index of its own.
        constexpr int outsideBuildList = -1;
        w.startPendingNow();
        return w.loadSceneFileNow(options_.sceneFile, outsideBuildList, error);
    }
    // Build index 0 is the boot scene, already loaded above, so choosing it needs no second load.
    if (!options_.scene || *options_.scene == bootBuildIndex) return true;
    // A returning player at the chosen scene: the boot scene's kept objects (save data, sound, ads) start as
    // at a normal start, and the scene they would load next is replaced by the chosen one.
    w.startPendingNow();
    return w.loadSceneNow(*options_.scene, error);
}

bool Game::startRecording(std::string& error) {
    // A rolling record is kept only when no record file is named and the run is not itself a
    // replay. A named file records in either case.
    const bool rolling = options_.recordFile.empty() && options_.rollingRecord && options_.replayFile.empty();
    if (options_.recordFile.empty() && !rolling) return true;
    platform::ReplayHeader h;
    h.programVersion = programVersion();
    h.contentHash = platform::hashContentDir(options_.contentDir, error);
    // Without a content hash the boot fails, for a rolling record as well as a named one.
    if (h.contentHash.empty()) return false;
    h.seed = options_.seed;
    h.clockStart = impl_->clock->startTime().toBinaryText();
    h.adMode = platform::AdService::modeName(impl_->ads.mode());
    // -1 marks an option that was not given, because 0 is a real build index.
    h.scene = options_.scene.value_or(-1);
    h.bareScene = options_.bareScene.value_or(-1);
    h.autopilot = options_.autopilot;
    h.screenWidth = options_.width;
    h.screenHeight = options_.height;
    h.windowed = !options_.headless;
    h.digests = !options_.recordFile.empty();
    h.fault = options_.fault;
    h.startedAt = platform::DeviceClock::machineNow().toIso();
    h.prefs = impl_->prefs.entries();

    Recorder::Settings settings;
    if (rolling) {
        // The previous run's record stays beside this one.
        const std::filesystem::path dir = options_.dataDir / replaysFolder;
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // Replaces the older copy, so at most two rolling records exist. The error is ignored
        // because a first run has nothing to rename.
        std::filesystem::rename(dir / rollingName, dir / rollingPreviousName, ec);
        settings.file = dir / rollingName;
        settings.maxBytes = rollingMaxBytes;
    } else {
        settings.file = options_.recordFile;
        settings.digests = true;
    }
    impl_->recorder = std::make_unique<Recorder>();
    std::string recordError;
    if (!impl_->recorder->start(h, settings, recordError)) {
        // Leaves the pointer null, which is what frame and shutdown test before recording
        // anything.
        impl_->recorder.reset();
        // A record asked for by name is a reason to stop when it cannot start; the automatic one
        // is optional, so play goes on without it.
        if (!rolling) {
            error = "--record: " + recordError;
            return false;
        }
        platform::log().warn("record: {}; this run keeps no rolling record", recordError);
        return true;
    }
    // Set before the handler is installed, so the callback finds the game from the first crash it
    // is given.
    crashingGame = this;
    installCrashHandler(writeCrashReport);
    return true;
}

// Null also when a recorder exists but is no longer recording, so callers need only this one check
// before saving or reporting.
Recorder* Game::recorder() {
    return impl_->recorder && impl_->recorder->isRecording() ? impl_->recorder.get() : nullptr;
}

platform::PrefsStore& Game::prefs() {
    return impl_->prefs;
}

// Returns an empty path with error set when nothing was saved. Older copies are pruned only after
// the new one is written, so a failed save costs none of them.
std::filesystem::path Game::saveReplay(std::string& error) {
    Recorder* r = recorder();
    if (r == nullptr) {
        error = "this run keeps no record";
        return {};
    }
    const std::filesystem::path dir = options_.dataDir / replaysFolder;
    const std::filesystem::path file = freshName(dir, "saved-");
    if (!r->saveCopy(file, error)) return {};
    pruneOldest(dir, "saved-", keptSavedReplays);
    return file;
}

Autopilot* Game::autopilot() {
    return impl_->autopilot.get();
}

platform::AdService& Game::ads() {
    return impl_->ads;
}

void Game::frame(double unscaledSeconds) {
    // The frame is in the record before anything in it can crash, so a replay runs the crashing frame too.
    if (impl_->recorder) impl_->recorder->frame(unscaledSeconds);
    // Frames count from 1 here: framesRun_ is still 0 during the first, so "segv@1" fires in it.
    if (!options_.fault.empty()) fireFault(options_.fault, framesRun_ + 1);
    // The ad service runs on real time and delivers its events before the frame.
    impl_->ads.update(static_cast<float>(unscaledSeconds));
    // The autopilot holds the joystick as a person's hand would, for the whole frame.
    if (impl_->autopilot) impl_->autopilot->beforeFrame();
    impl_->world->step(unscaledSeconds);
    impl_->prefs.retrySaving();
    // Raised before afterFrame, so the recorder gets the number of the frame just finished.
    ++framesRun_;
    if (impl_->recorder)
        impl_->recorder->afterFrame(static_cast<std::uint64_t>(framesRun_), *impl_->world, &impl_->prefs);
}

// The return value tells whether the operation is known here, not whether it worked: a known one
// that fails returns true with error set, and false leaves the operation to the caller.
bool Game::controlOp(const std::string& op, const nlohmann::json& r, nlohmann::json& reply, std::string& error) {
    if (op == "saveReplay") {
        // What the debug panel's "Save replay" does, for tools and tests.
        const std::filesystem::path file = saveReplay(error);
        if (!file.empty()) reply["file"] = file.string();
        return true;
    }
    if (op != "ads") return false;
    platform::AdService& ads = impl_->ads;
    // The mode is applied before the action, and a request with neither only reads the state. A
    // bad mode returns at once, so its action is not carried out.
    if (r.contains("mode")) {
        // The type is checked first because get would throw on a value that is not a string; such
        // a value ends in the same error as an unknown name.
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
    // Read after the mode and action are applied, so the reply shows their effect.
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
    // The autopilot logs its closing figures while the world is still as the last frame left it.
    if (impl_->autopilot) impl_->autopilot->finish();
    impl_->world->sendApplicationPause(true);
    impl_->world->sendApplicationQuit();
    // Saved after the pause and quit messages, so preferences that components set in answer to
    // them are written too.
    impl_->prefs.save();
    if (impl_->recorder) impl_->recorder->finish(static_cast<std::uint64_t>(framesRun_));
    // A crash after this point finds no game and writes no report, instead of reaching an object
    // about to be destroyed.
    if (crashingGame == this) crashingGame = nullptr;
}

} // namespace bw::app
