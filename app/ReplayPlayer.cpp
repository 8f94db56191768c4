/*
 * Plays a record back through a real Game and, when asked, compares the game's state with the
 * digests stored in it. open() checks the record against this program and its content, fills a
 * data folder from the recorded store and boots the game with the recorded options. Each
 * nextFrame() call then applies the ops that precede a frame and runs that one frame, until an end
 * op, a crash op, a failure or the end of the data stops it. finish() must come last: it shuts the
 * game down and turns failure, crashOp_ and ended_ into messages and an exit code.
 */
#include "app/ReplayPlayer.h"

#include "app/CrashHandler.h"
#include "app/Recorder.h"

#include "platform/AdService.h"
#include "platform/ControlChannel.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/World.h"
#ifdef BW_HAS_RENDER
#include "core/DisplaySetting.h"
#include "core/PauseMenu.h"
#include "render/AdOverlay.h"
#include "render/InputEvent.h"
#include "render/UiDrawList.h"
#include "render/UiLayer.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace bw::app {

namespace {

// The frame the replay is in, for the crash handler's line.
const Game* replayingGame = nullptr;

// One is added to the frames already run to name the frame in progress. Without a game the line
// says frame 0.
void onReplayCrash(const std::string& description) {
    const long long frame = replayingGame != nullptr ? replayingGame->framesRun() + 1 : 0;
    std::fprintf(stderr, "replay: the game crashed in frame %lld: %s", frame, description.c_str());
}

bool readWhole(const std::filesystem::path& file, std::string& bytes) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// `dir` is also a result: when it comes in empty, the path of the new temporary folder is stored
// in it, and the game and finish() use that path.
bool prepareDataDir(std::filesystem::path& dir, const platform::ReplayHeader& h, std::string& error) {
    std::error_code ec;
    if (dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "beltworks-replay-XXXXXX").string();
        // mkdtemp() replaces the X characters inside the string itself, so afterwards `pattern`
        // holds the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "cannot make a data folder for the replay in " + std::filesystem::temp_directory_path(ec).string();
            return false;
        }
        dir = pattern;
    }
    std::filesystem::create_directories(dir, ec);
    // The replay starts the store over from the record: it must not be somebody's saved game.
    if (std::filesystem::exists(dir / platform::PrefsStore::fileName)) {
        error = "--data-dir " + dir.string() + " already holds a " + platform::PrefsStore::fileName +
                "; a replay needs a new or empty data folder";
        return false;
    }
    platform::PrefsStore store;
    const platform::PrefsOpenResult opened = store.open(dir);
    if (!opened.ok) {
        error = "cannot open the replay's store in " + dir.string() + ": " + opened.error;
        return false;
    }
    store.beginBatch();
    for (const auto& [key, value] : h.prefs) {
        std::visit(
            [&store, &key](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The branch is picked at compile time for each type the value can hold; whatever
                // is neither an integer nor a float is stored as a string.
                if constexpr (std::is_same_v<V, std::int32_t>)
                    store.setInt(key, v);
                else if constexpr (std::is_same_v<V, float>)
                    store.setFloat(key, v);
                else
                    store.setString(key, v);
            },
            value);
    }
    store.endBatch();
    store.save();
    // The store is saved and closed here because open() goes on to create the Game on the same
    // folder.
    store.close();
    return true;
}

} // namespace

#ifdef BW_HAS_RENDER
// The window's screen UI and ad overlay without a window: laid out at the drawing point of every frame
// for the recorded window's size, as the window does, so a recorded press lands on what it pressed.
struct ReplayPlayer::Ui {
    render::UiLayer layer;
    render::UiDrawList list;
    render::AdOverlay overlay;
    // Starts at the largest value, so the first layout normally counts as a new scene.
    std::uint64_t lastSceneLoad = ~0ull;
    bool minimised = false;
};
#else
struct ReplayPlayer::Ui {
    bool minimised = false;
};
#endif

ReplayPlayer::ReplayPlayer(const Options& options) : options_(options), ui_(std::make_unique<Ui>()) {}

ReplayPlayer::~ReplayPlayer() {
    // The callback captures this player, so it is removed before the members are destroyed. The
    // crash handler's pointer is cleared only if it still refers to this player's game.
    if (game_) game_->world().onRender = nullptr;
    if (replayingGame == game_.get()) replayingGame = nullptr;
}

// Works from the cheap checks to the costly ones, and creates no folder and no game until the
// record has been accepted. After a false return, `error` says why and the player must not be run.
bool ReplayPlayer::open(std::string& error) {
    const std::string where = "--replay " + options_.replayFile.string() + ": ";
    std::string bytes;
    if (!readWhole(options_.replayFile, bytes)) {
        error = where + "cannot read the file";
        return false;
    }
    std::string why;
    if (!decoder_.open(std::move(bytes), why)) {
        error = where + why;
        return false;
    }
    const platform::ReplayHeader& h = decoder_.header();
    if (h.programVersion != programVersion()) {
        error = where + "recorded by beltworks " + h.programVersion + ", and this is beltworks " + programVersion() +
                ": a record plays back only on the program that made it";
        return false;
    }
    const std::string content = platform::hashContentDir(options_.contentDir, why);
    if (content.empty()) {
        error = where + why;
        return false;
    }
    if (content != h.contentHash) {
        // A plain replay refuses other content, while --verify goes on, because finding the first
        // difference is then the purpose.
        if (!options_.verify) {
            error = where + "recorded with other content (hash " + h.contentHash + ", and " +
                    options_.contentDir.string() + " hashes to " + content +
                    "): it would not play the same; --verify shows where it goes another way";
            return false;
        }
        std::cerr << "replay: the content differs from the record's; verifying where the run goes another way\n";
    }
    if (options_.verify && !h.digests) {
        error = where + "this record holds no state digests (only --record writes them)";
        return false;
    }

    // Starts from the caller's options and overwrites those that shape the run with the header's
    // values. Frame limits, the control channel and recording are switched off, since the record
    // alone decides what happens and when it ends.
    gameOptions_ = options_;
    gameOptions_.seed = h.seed;
    // A negative number in the header means that no scene was given, which becomes an empty
    // optional.
    gameOptions_.scene = h.scene >= 0 ? std::optional<int>(h.scene) : std::nullopt;
    gameOptions_.bareScene = h.bareScene >= 0 ? std::optional<int>(h.bareScene) : std::nullopt;
    gameOptions_.clock.clear();
    gameOptions_.clockStored = h.clockStart;
    gameOptions_.ads = h.adMode;
    gameOptions_.autopilot = h.autopilot;
    gameOptions_.autopilotLog.clear();
    gameOptions_.width = h.screenWidth;
    gameOptions_.height = h.screenHeight;
    gameOptions_.fault = h.fault;
    gameOptions_.frames.reset();
    gameOptions_.untilPassedCount = 0;
    gameOptions_.control = false;
    gameOptions_.recordFile.clear();
    gameOptions_.rollingRecord = false;
    window_ = {h.screenWidth, h.screenHeight};
    if (!prepareDataDir(gameOptions_.dataDir, h, why)) {
        error = where + why;
        return false;
    }

    game_ = std::make_unique<Game>(gameOptions_);
    // Set before the handler is installed and before boot(), so a crash during boot already finds
    // the game.
    replayingGame = game_.get();
    installCrashHandler(onReplayCrash);
    if (!game_->boot(error)) return false;
    if (h.windowed) game_->world().onRender = [this] { layoutUi(); };
    return true;
}

// Runs as the world's onRender callback, inside game_->frame(), and only for records made with a
// window. The layout it builds is the one that pointer ops read before the next frame are tested
// against.
void ReplayPlayer::layoutUi() {
#ifdef BW_HAS_RENDER
    if (!decoder_.header().windowed) return;
    Ui& ui = *ui_;
    platform::World& world = game_->world();
    if (world.sceneLoadCount() != ui.lastSceneLoad) {
        ui.lastSceneLoad = world.sceneLoadCount();
        // Presses begun in the previous scene are dropped, because the controls they were on
        // belong to that scene.
        ui.layer.cancel();
    }
    if (!ui.minimised) {
        ui.list.clear();
        ui.layer.build(
            world, window_.x, window_.y, ui.list, [](const std::string&) { return render::ImageRef{}; },
            render::AdOverlay::bottomInset(game_->ads(), window_.x, window_.y));
    }
#endif
    // Panel changes wait for the last frame of a run. For a run of 3, the frames see 2, 1 and 0
    // frames left, so the lines are handled during the third.
    if (framesLeftInRun_ == 0 && !drawControls_.empty()) {
        const std::vector<std::string> lines = std::move(drawControls_);
        drawControls_.clear();
        for (const std::string& line : lines) handleControl(line);
    }
}

void ReplayPlayer::routePointer(const platform::ReplayEvent& e) {
#ifdef BW_HAS_RENDER
    // Undoes the division made when recording: in a 1920 x 1080 window the scale is 1.5, so pixel
    // 300 was stored as 200 and becomes 300 again.
    const float s = Recorder::referenceScale(window_);
    render::InputEvent ev;
    ev.type = e.phase == 0   ? render::InputEventType::PointerDown
              : e.phase == 1 ? render::InputEventType::PointerMove
                             : render::InputEventType::PointerUp;
    ev.pointerId = e.id;
    ev.x = e.x * s;
    ev.y = e.y * s;
    Ui& ui = *ui_;
    // As the window routes it: the ad overlay over everything, then the screen UI.
    if (ui.overlay.handlePointer(ev, game_->ads(), window_.x, window_.y)) {
        // The overlay has taken the event, so a press the screen UI was tracking is cancelled and
        // the UI does not see this event.
        ui.layer.cancel();
        return;
    }
    const glm::vec2 p(ev.x, ev.y);
    if (e.phase == 0)
        ui.layer.pointerDown(e.id, p);
    else if (e.phase == 1)
        ui.layer.pointerMove(e.id, p);
    else
        ui.layer.pointerUp(e.id, p);
#else
    (void)e;
    // Skipping the press would let the run drift from the record, so the failure text ends the
    // replay instead.
    failure = "this build has no screen UI to replay pointer presses into";
#endif
}

bool ReplayPlayer::checkDigest(const platform::ReplayEvent& e) {
    // Digests hold only what changed since the one before, so each is applied even when nothing is
    // being verified; leaving one out would make the later expectations wrong.
    expected_.apply(e.changed, e.gone);
    if (!options_.verify) return true;
    const std::vector<platform::StateDigest::Entry> now =
        platform::StateDigest::compute(game_->world(), &game_->prefs());
    ++digestsChecked_;
    std::string what = expected_.firstDifference(now);
    // The entry comparison comes first because it can name what differs; the total catches a
    // mismatch it did not report.
    if (what.empty() && platform::StateDigest::total(now) != e.total) what = "the state as a whole";
    if (what.empty()) return true;
    char seconds[32];
    // Frames are turned into play time at 60 per second, so frame 150 reads as 2.50 s.
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(e.count) / 60.0);
    failure =
        "verify: first difference after frame " + std::to_string(e.count) + " (" + seconds + " s of play): " + what;
    return false;
}

void ReplayPlayer::handleControl(const std::string& line) {
    platform::ControlChannel::Hooks hooks;
    // Stepping does nothing here, because the frames a script stepped through are in the record as
    // frame ops and would otherwise run twice. The reply is dropped, as nobody is waiting for it.
    hooks.step = [](long long) {};
    hooks.extra = [this](const std::string& op, const nlohmann::json& request, nlohmann::json& reply,
                         std::string& err) { return game_->controlOp(op, request, reply, err); };
    platform::ControlChannel channel(game_->world(), hooks);
    channel.handle(line);
}

void ReplayPlayer::pressKey(int key) {
#ifdef BW_HAS_RENDER
    platform::World& world = game_->world();
    if (key == static_cast<int>(render::Key::Escape)) {
        // While an ad is showing, the back key does not reach the pause menu.
        if (game_->ads().isShowing()) return;
        if (PauseMenu* menu = world.findObjectOfType<PauseMenu>()) menu->Back();
    } else if (key == static_cast<int>(render::Key::F11)) {
        if (platform::PrefsStore* prefs = world.services().prefs)
            prefs->setInt(DisplaySetting::fullScreenKey, prefs->getInt(DisplaySetting::fullScreenKey, 0) == 1 ? 0 : 1);
    }
#else
    (void)key;
#endif
}

// Carries out one op that is not a frame. False ends the replay, and the reason is left in
// failure, ended_ or crashOp_ for finish() to tell apart.
bool ReplayPlayer::apply(const platform::ReplayEvent& e) {
    platform::World& world = game_->world();
    switch (e.op) {
    case platform::ReplayOp::InputSet:
        input_.joystick = {e.x, e.y};
        input_.joystickHeld = e.held;
        input_.pointerOverUi = e.overUi;
        // A changed input is stored in input_ and then handed to the world just like an unchanged
        // one, so InputSame repeats the last values set.
        [[fallthrough]];
    case platform::ReplayOp::InputSame:
        world.input() = input_;
        return true;
    case platform::ReplayOp::Pointer:
        routePointer(e);
        return failure.empty();
    case platform::ReplayOp::Key:
        // Movement keys reach the game as the joystick, which the record holds as input; the back key and
        // the full-screen switch act on the game as the window makes them act.
        if (e.held) pressKey(e.id);
        return true;
    case platform::ReplayOp::App:
        // The numbers are those of Recorder::AppEvent: 0 pause, 1 resume, 2 focus, and blur in the
        // default branch.
        switch (e.phase) {
        case 0:
            ui_->minimised = true;
            world.sendApplicationPause(true);
            break;
        case 1:
            ui_->minimised = false;
            world.sendApplicationPause(false);
            break;
        case 2:
            world.sendApplicationFocus(true);
            break;
        default:
#ifdef BW_HAS_RENDER
            ui_->layer.cancel();
#endif
            world.sendApplicationFocus(false);
            break;
        }
        return true;
    case platform::ReplayOp::Resize:
        // Only the size is stored; the next layout and the scaling of later pointer ops pick it
        // up.
        window_ = {e.width, e.height};
        return true;
    case platform::ReplayOp::Control:
        handleControl(e.text);
        return true;
    case platform::ReplayOp::Name:
        expected_.name(static_cast<std::uint32_t>(e.id), e.text);
        return true;
    case platform::ReplayOp::Digest:
        return checkDigest(e);
    case platform::ReplayOp::End:
        ended_ = true;
        return false;
    case platform::ReplayOp::Crash:
        crashOp_ = true;
        crashFrame_ = e.count;
        crashText_ = e.text;
        return false;
    default:
        return true;
    }
}

// Runs at most one frame per call, so the caller sets the pace. A record may pack equal frames
// into one op with a count: the first runs when the op is read and the rest on the following
// calls, before any further op is read.
bool ReplayPlayer::nextFrame() {
    if (!failure.empty() || ended_ || crashOp_) return false;
    if (framesLeftInRun_ > 0) {
        --framesLeftInRun_;
        game_->frame(pendingSeconds_);
        return true;
    }
    platform::ReplayEvent e;
    std::string error;
    while (decoder_.next(e, error)) {
        if (e.op == platform::ReplayOp::Frame || e.op == platform::ReplayOp::Frames ||
            e.op == platform::ReplayOp::FrameMicros || e.op == platform::ReplayOp::FrameSeconds) {
            // An empty run has no frame to play, and subtracting one from its count would give no
            // valid remainder.
            if (e.count == 0) continue;
            pendingSeconds_ = e.seconds;
            framesLeftInRun_ = e.count - 1;
            // The debug panel's changes right after a run belong to the drawing point of its last frame.
            drawControls_.clear();
            platform::ReplayEvent d;
            // Reads ahead while noting the offset before each op, so that the first op which is
            // not a panel change can be put back by seeking to it.
            for (std::size_t at = decoder_.offset(); decoder_.next(d, error); at = decoder_.offset()) {
                if (d.op != platform::ReplayOp::DrawControl) {
                    decoder_.seek(at);
                    break;
                }
                drawControls_.push_back(d.text);
            }
            // A read that fails during the look-ahead must not stop the frame that has already
            // been decoded.
            error.clear();
            game_->frame(e.seconds);
            return true;
        }
        if (!apply(e)) return false;
    }
    // Running out of ops without an error is a normal stop; finish() mentions the absent end op
    // and still returns 0.
    if (!error.empty()) failure = "replay: the record is damaged: " + error;
    return false;
}

// Returns 1 when the replay failed or when the recorded run crashed and this one did not, and 0
// otherwise. A failure is reported ahead of the crash, since the replay stopped there first.
int ReplayPlayer::finish() {
    const long long frames = game_->framesRun();
    game_->shutdown();
    std::cerr << "replay: " << frames << " frames played; data folder " << gameOptions_.dataDir.string() << '\n';
    if (!failure.empty()) {
        std::cerr << failure << '\n';
        return 1;
    }
    if (crashOp_) {
        std::cerr << "replay: the recorded run crashed in frame " << crashFrame_
                  << ", and this replay did not; the record's report:\n"
                  << crashText_;
        return 1;
    }
    if (options_.verify) std::cerr << "verify: all " << digestsChecked_ << " state digests agree\n";
    if (!ended_) std::cerr << "replay: the record stops without an end (the run was still going or was killed)\n";
    return 0;
}

// Exits with 2 when the replay cannot start, which sets that apart from the 1 that finish() gives
// for a run that went wrong. Headless frames run back to back with no waiting between them.
int runReplay(const Options& options) {
    ReplayPlayer player(options);
    std::string error;
    if (!player.open(error)) {
        platform::log().error("{}", error);
        return 2;
    }
    if (!options.headless) return runWindowedReplay(player);
    while (player.nextFrame()) {
    }
    return player.finish();
}

} // namespace bw::app
