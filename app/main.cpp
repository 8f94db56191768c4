/*
 * Turns the command line into one set of options, refuses combinations that cannot work, and hands
 * over to a single mode of running. Parsing comes first, then the data and content folders are
 * settled, then the checks run, because they read the values already copied into the options.
 * Validation, random placing and replay return before a game is built here; otherwise a game is
 * booted and run with or without a window. A refused combination ends with exit code 2 and a
 * failed boot with 1.
 */
#include "app/CrashHandler.h"
#include "app/Runner.h"

#include "platform/Log.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

namespace {

// Picks the data folder from the environment, XDG_DATA_HOME before HOME.
std::filesystem::path defaultDataDir() {
    // A variable set to nothing counts as unset; joined with the folder name it would give a path
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0')
        return std::filesystem::path(xdg) / "beltworks";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::filesystem::path(home) / ".local/share/beltworks";
    // With neither variable set, the data goes into a folder under the current working directory.
    return "beltworks-data";
}

// The content folder of the source tree, wherever the binary is run from.
std::filesystem::path defaultContentDir(const char* argv0) {
    // Candidates are tried from the nearest outwards: beside the executable, one folder up, then
    // the source tree named at build time. A folder counts only if it holds build.json, so an
    // unrelated folder called content is passed over.
    std::error_code ec;
    // This link exists on Linux and names the running binary whatever the working directory is. A
    // failure is reported through ec instead of thrown, and the loop then accepts neither of its
    // candidates.
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    for (const std::filesystem::path& base : {exe.parent_path(), exe.parent_path().parent_path()}) {
        if (!ec && std::filesystem::exists(base / "content" / "build.json")) return base / "content";
    }
    const std::filesystem::path source = std::filesystem::path(BW_SOURCE_DIR) / "content";
    if (std::filesystem::exists(source / "build.json")) return source;
    // The last resort is returned without looking for build.json, so the caller may get a folder
    // that does not exist.
    return std::filesystem::path(argv0).parent_path() / "content";
}

} // namespace

int main(int argc, char** argv) {
    bw::app::Options o;
    CLI::App cli{"Beltworks: a factory game"};
    std::string dataDir, contentDir;
    // Negative stands for not given, here and for the frame count and the bare scene, since 0 is a
    // value one can ask for. Such a value is not copied into the options.
    int scene = -1;
    long long frames = -1;
    std::string size;
    // Each of these calls binds a variable that the parse below writes to, so the variables have
    // to outlive it. An option left out keeps its variable's starting value.
    cli.add_flag("--headless", o.headless, "run without a window");
    cli.add_flag("--control", o.control, "read JSON commands on stdin, answer on stdout");
    cli.add_option("--data-dir", dataDir, "where the preferences and analytics files live");
    cli.add_option("--content", contentDir, "the content folder (scenes, templates)");
    cli.add_option("--seed", o.seed, "random seed");
    cli.add_option("--scene", scene,
                   "play this build index as a returning player: the boot scene's save data, sound and ads "
                   "first, then this scene in place of the stored factory");
    int bareScene = -1;
    cli.add_option("--bare-scene", bareScene,
                   "load only this build index, without the boot scene (no save data, sound or ads: tests, tools)");
    std::string sceneFile;
    cli.add_option("--scene-file", sceneFile,
                   "play this scene file (one outside the build list, e.g. content/scenes/creative/FallSequence.json) "
                   "as --scene plays a build index: the boot scene's save data, sound and ads first");
    cli.add_option("--clock", o.clock, "device clock start, local time, e.g. 2026-12-23T10:00:00");
    cli.add_option("--ads", o.ads, "simulated ad service: ready, none or fail")
        ->check(CLI::IsMember({"ready", "none", "fail"}));
    cli.add_option("--frames", frames, "stop after this many frames");
    cli.add_flag("--autopilot", o.autopilot, "the autopilot plays");
    cli.add_option("--autopilot-log", o.autopilotLog, "write the autopilot's decisions to this file");
    cli.add_flag("--autopilot-no-hires", o.autopilotNoHires,
                 "the autopilot hires no helper at the secretary and buys no helper upgrade");
    cli.add_flag("--quiet", o.quiet, "no progress lines");
    cli.add_flag("--frame-stats", o.frameStats,
                 "print frame figures at the end (headless: simulated seconds per wall second and frame costs; "
                 "windowed: frame times, triangles, draw calls, peak memory)");
    std::string frameTimes;
    cli.add_option("--frame-times", frameTimes,
                   "write every frame's time in microseconds to this file, one a line (windowed: then its triangles "
                   "and draw calls)");
    cli.add_flag("--until-passed", o.untilPassed, "headless with --autopilot: stop once the factory is passed");
    cli.add_option("--until-passed-count", o.untilPassedCount,
                   "headless with --autopilot: stop once this many factories have been passed in this run")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", o.screenshot, "write a PNG after --frames (windowed)");
    std::string frameDump;
    cli.add_option("--frame-dump", frameDump,
                   "write frames as numbered PNGs (frame-00001.png, ...) into this folder, for a clip (windowed)");
    cli.add_option("--frame-dump-every", o.frameDumpEvery, "with --frame-dump: every Nth frame (default 1)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--size", size, "window size WxH (windowed)");
    cli.add_flag("--debug-panel", o.debugPanel, "open the debug panel from the first frame (windowed)");
    cli.add_flag("--show-fps", o.showFps, "show the frame counter (windowed; also in the settings panel)");
    auto* validate = cli.add_option("--validate", o.validateFiles, "check scene files and exit")->expected(0, -1);
    std::string placeRandom;
    cli.add_option("--random-place", placeRandom,
                   "editing aid: give every object with a RandomPlacing in this scene file a fresh scale and yaw");
    std::string recordFile, replayFile;
    cli.add_option("--record", recordFile, "write a record of this run (inputs and state digests) to this file");
    cli.add_option("--replay", replayFile, "play a record back (with --headless, without a window)");
    cli.add_flag("--verify", o.verify, "with --replay: compare the state every second with the record's");
    bool noRolling = false;
    cli.add_flag("--no-rolling-record", noRolling, "keep no rolling record in the data folder");
    // This macro returns from main by itself after --help or a parse error, so what follows sees
    // only values that passed their checks.
    CLI11_PARSE(cli, argc, argv);
    o.recordFile = recordFile;
    o.replayFile = replayFile;
    o.rollingRecord = !noRolling;
    o.fault = bw::app::faultFromEnvironment();

    // --validate takes zero or more files, so whether it was given is read from its count; an
    // empty file list would not tell.
    o.validate = validate->count() > 0;
    // A replay plays in a data folder of its own (a fresh one unless given): never in the player's.
    o.dataDir = !dataDir.empty()      ? std::filesystem::path(dataDir)
                : !replayFile.empty() ? std::filesystem::path()
                                      : defaultDataDir();
    // A folder given by hand is taken as it is, without the search for build.json.
    o.contentDir = contentDir.empty() ? defaultContentDir(argv[0]) : std::filesystem::path(contentDir);
    // --until-passed is short for a count of one. A count given as well wins: with
    // --until-passed-count 3 it stays 3.
    if (o.untilPassed && o.untilPassedCount == 0) o.untilPassedCount = 1;
    if (!frameTimes.empty()) o.frameTimesFile = frameTimes;
    if (scene >= 0) o.scene = scene;
    if (bareScene >= 0) o.bareScene = bareScene;
    if (!sceneFile.empty()) o.sceneFile = sceneFile;
    // Each of the three names the scene to start in, so at most one may be set: --scene 3 with
    // --bare-scene 1 adds up to 2 and is refused.
    if ((o.scene ? 1 : 0) + (o.bareScene ? 1 : 0) + (o.sceneFile.empty() ? 0 : 1) > 1) {
        std::cerr << "--scene, --bare-scene and --scene-file: give one of them\n";
        return 2;
    }
    if (!o.sceneFile.empty()) {
        std::error_code ec;
        // With ec passed in, a path that cannot be examined gives false instead of an exception,
        // and so ends in the message below.
        if (!std::filesystem::is_regular_file(o.sceneFile, ec)) {
            std::cerr << "--scene-file: no such file " << o.sceneFile.string() << "\n";
            return 2;
        }
        // A record names its scene by build index, so a run of a file outside the build list keeps none.
        if (!recordFile.empty()) {
            std::cerr << "--scene-file: a run of a scene outside the build list cannot be recorded (drop --record)\n";
            return 2;
        }
        // The rolling record is on unless switched off, so it is dropped quietly here, where an
        // explicit --record stops the run.
        o.rollingRecord = false;
    }
    if (frames >= 0) o.frames = frames;
    if (!size.empty()) {
        // Both numbers must be read and be above zero: "1280x720" passes, "1280" yields one number
        // only, and "0x720" yields two but fails on the width.
        if (std::sscanf(size.c_str(), "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0) {
            std::cerr << "--size: expected WxH, got \"" << size << "\"\n";
            return 2;
        }
        o.sizeGiven = true;
    }
    if (!frameDump.empty()) o.frameDump = frameDump;
    // This test stands before the folder is made, so a refused headless run leaves no empty folder
    // behind.
    if (o.headless && !o.frameDump.empty()) {
        std::cerr << "--frame-dump needs a window: a headless run draws nothing (drop --headless, or run under "
                     "xvfb-run where there is no display)\n";
        return 2;
    }
    if (!o.frameDump.empty()) {
        std::error_code ec;
        // A folder that is already there is no error, so the outcome is judged by ec and by the
        // folder's presence, not by the return value, which is false in that case.
        std::filesystem::create_directories(o.frameDump, ec);
        if (ec || !std::filesystem::is_directory(o.frameDump)) {
            std::cerr << "--frame-dump: cannot make the folder " << o.frameDump.string()
                      << (ec ? ": " + ec.message() : std::string()) << "\n";
            return 2;
        }
    }
    if (o.headless && !o.screenshot.empty()) {
        std::cerr << "--screenshot needs a window: a headless run draws nothing (drop --headless, or run under "
                     "xvfb-run where there is no display)\n";
        return 2;
    }

    // The modes that start no game here come after the checks, so a wrong combination is refused
    // for them too. Their order is their precedence: validation, then random placing, then replay.
    if (o.validate) return bw::app::runValidate(o);
    if (!placeRandom.empty()) {
        o.placeRandomFile = placeRandom;
        return bw::app::runPlaceRandom(o);
    }

    if (!o.replayFile.empty()) return bw::app::runReplay(o);

    // The options must be complete by now, as the game is built from them.
    bw::app::Game game(o);
    std::string error;
    // A run starts only after a successful boot; on failure the reason comes back in error and
    // goes to the log.
    if (!game.boot(error)) {
        bw::platform::log().error("{}", error);
        return 1;
    }
    // The chosen loop's result becomes the exit code of the process.
    return o.headless ? bw::app::runHeadless(game) : bw::app::runWindowed(game);
}
