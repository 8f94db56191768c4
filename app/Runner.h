#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bw::platform {
class AdService;
class PrefsStore;
class World;
} // namespace bw::platform

namespace bw::app {

class Autopilot;
class Recorder;

/// Command-line options shared by the windowed game and the headless runner.
struct Options {
    bool headless = false;
    bool control = false; // JSON control channel on stdin/stdout
    std::filesystem::path dataDir;
    std::filesystem::path contentDir;
    std::uint64_t seed = 1;
    std::optional<int> scene;        // the boot scene, then this build index in place of the stored factory
    std::optional<int> bareScene;    // only this build index, without the boot scene (tests, tools)
    std::filesystem::path sceneFile; // a scene file outside the build list, played as `scene` plays an index
    std::string clock;               // device clock start, local time "2026-12-23T10:00:00"
    std::string ads = "ready";       // ready | none | fail
    std::optional<long long> frames; // stop after this many frames
    bool autopilot = false;
    std::string autopilotLog;
    bool autopilotNoHires = false; // the autopilot hires no helper and buys no helper upgrade
    bool quiet = false;
    bool frameStats = false;              // one line of frame figures at the end
    std::filesystem::path frameTimesFile; // every frame's time in microseconds, one a line
    bool untilPassed = false;             // headless with the autopilot: stop once the factory is passed
    int untilPassedCount = 0; // headless with the autopilot: stop once this many factories are passed (0: off)
    bool validate = false;
    std::vector<std::string> validateFiles;
    std::filesystem::path placeRandomFile; // editing aid: scatter RandomPlacing objects in this file
    std::string screenshot;                // windowed only
    std::filesystem::path frameDump;       // windowed only: every `frameDumpEvery`th frame as a numbered PNG here
    int frameDumpEvery = 1;
    bool debugPanel = false; // windowed only: the debug panel is open from the first frame
    bool showFps = false;    // windowed only: the frame counter from the start (also a stored setting)
    int width = 1280;
    int height = 720;
    std::filesystem::path recordFile; // --record: the record of this run, with state digests
    std::filesystem::path replayFile; // --replay: play this record instead of taking input
    bool verify = false;              // with --replay: compare the record's state digests
    bool rollingRecord = true;        // keep the rolling record in the data folder (off in replays)
    std::string clockStored;          // the device clock's start in stored form (replays; wins over `clock`)
    std::string fault;                // the test-only fault switch (see app/CrashHandler.h)
    bool sizeGiven = false;           // `--size` was given: the window keeps it; otherwise it fits the display
};

/// The game as one object: the world, its services, and one frame at a time. The headless runner and
/// the windowed loop both drive it, so both run the same frames.
class Game {
public:
    explicit Game(const Options& options);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    /// Opens the services and loads the first scene; false with `error` set when that fails.
    bool boot(std::string& error);
    /// One frame of `unscaledSeconds`.
    void frame(double unscaledSeconds);
    /// Sends pause and quit to the game (the program is ending).
    void shutdown();
    platform::World& world();
    platform::AdService& ads();
    /// The program's own control-channel ops (see docs/control-protocol.md): false when `op` is not one.
    bool controlOp(const std::string& op, const nlohmann::json& request, nlohmann::json& reply, std::string& error);
    const Options& options() const { return options_; }
    /// The autopilot when `--autopilot` is on (it steers before every frame), else null.
    Autopilot* autopilot();
    long long framesRun() const { return framesRun_; }
    platform::PrefsStore& prefs();
    /// The record being written (--record or the rolling record), or null.
    Recorder* recorder();
    /// Writes the record so far to a new file in the data folder's replays/ (the debug panel's "Save
    /// replay"); returns the file, or an empty path with `error` set.
    std::filesystem::path saveReplay(std::string& error);

private:
    bool startRecording(std::string& error);

    struct Impl;
    Options options_;
    Impl* impl_;
    long long framesRun_ = 0;
};

/// Checks scene files (all of the build list when none is named): loading, references, enumeration
/// ranges and the game's content rules. Prints each problem with file and object path; 0 when clean.
int runValidate(const Options& options);
/// Editing aid: rewrites the scale and yaw of every object with a RandomPlacing in a scene or template file.
int runPlaceRandom(const Options& options);
/// The one line a headless run without `--quiet` ends with: scene, frames, game time and wallet.
std::string runSummary(Game& game);
/// Headless: the same loop without a window; frames are exactly 1/60 s of unscaled time.
int runHeadless(Game& game);
/// Windowed: SDL2 window, GLES3 rendering, input; frames follow the real clock.
int runWindowed(Game& game);
/// Plays `options.replayFile` (see docs/replay.md); with `options.verify` checks its state digests.
int runReplay(const Options& options);
/// The program's version as records carry it.
const char* programVersion();

} // namespace bw::app
