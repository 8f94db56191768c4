#pragma once

#include "app/Runner.h"

#include "platform/ReplayStream.h"
#include "platform/StateDigest.h"
#include "platform/World.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bw::app {

/// Plays a record back into a game of its own: checks that the record belongs to this program and
/// content, starts the game from the record's stored preferences, seed, clock and ad mode in a fresh data
/// folder, and then feeds each frame the inputs that arrived before it in the recorded run (the pointer
/// through the same screen UI and ad overlay the window uses). With verification on, it compares the
/// state with every digest of the record and stops at the first difference.
class ReplayPlayer {
public:
    explicit ReplayPlayer(const Options& options);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    /// Reads and checks the record, prepares the data folder and boots the game. False with `error` set
    /// when the record is refused or the game cannot start.
    bool open(std::string& error);
    Game& game() { return *game_; }
    const platform::ReplayHeader& header() const { return decoder_.header(); }

    /// Feeds the inputs up to the next frame and runs it. False when the record has no more frames (or
    /// a check failed): then `finish` says how it ended.
    bool nextFrame();
    /// The recorded length of the frame `nextFrame` runs next (1/60 s when unknown).
    double pendingFrameSeconds() const { return pendingSeconds_; }
    /// Shuts the game down as the recorded run did and prints the outcome; the program's exit code.
    int finish();
    /// Lays out the screen UI for the recorded window, as the window did at each frame's drawing point
    /// (records made in a window only). Runs from the world's drawing hook, which `open` sets.
    void layoutUi();

private:
    bool apply(const platform::ReplayEvent& e);
    bool checkDigest(const platform::ReplayEvent& e);
    void routePointer(const platform::ReplayEvent& e);
    void handleControl(const std::string& line);
    void pressKey(int key);

    struct Ui;
    Options options_;
    Options gameOptions_;
    platform::ReplayDecoder decoder_;
    std::unique_ptr<Game> game_;
    std::unique_ptr<Ui> ui_;
    platform::DigestExpectation expected_;
    std::uint64_t framesLeftInRun_ = 0; // of a run of plain frames being played
    double pendingSeconds_ = 1.0 / 60.0;
    platform::Input input_;
    glm::ivec2 window_{1280, 720};
    std::uint64_t digestsChecked_ = 0;
    std::vector<std::string> drawControls_; // for the drawing point of the last frame of the current run
    std::string failure;                    // a refused op or a digest that differs
    bool ended_ = false;                    // the record's end op was reached
    bool crashOp_ = false;                  // the record says its run crashed, and this one has not
    std::uint64_t crashFrame_ = 0;
    std::string crashText_;
};

/// Plays a record in a window, to watch it: the record's inputs drive the game; the window's own only
/// close it and open the debug panel.
int runWindowedReplay(ReplayPlayer& player);

} // namespace bw::app
