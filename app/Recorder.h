#pragma once

#include "platform/ReplayStream.h"
#include "platform/StateDigest.h"
#include "platform/World.h"

#include <glm/glm.hpp>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bw::platform {
class PrefsStore;
}

namespace bw::app {

/// Writes a record of the run as it goes (see docs/replay.md): the loops report what arrived before each
/// frame, the game reports each frame. The bytes collect in memory and, once a second, go to a writer
/// thread that appends them to the file, so a frame never waits for the disk. The whole record stays in
/// memory too, for a crash report or a copy saved from the debug panel.
class Recorder {
public:
    struct Settings {
        std::filesystem::path file;
        bool digests = false;     // a state digest every second (costly; explicit recordings only)
        std::size_t maxBytes = 0; // stop recording past this size (0: no limit)
    };
    /// Pointer phases as the record stores them.
    enum class PointerPhase { Down = 0, Move = 1, Up = 2 };
    /// Application events as the record stores them.
    enum class AppEvent { Pause = 0, Resume = 1, Focus = 2, Blur = 3 };

    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Creates the file and writes the header; false with `error` set when the file cannot be made.
    bool start(const platform::ReplayHeader& header, const Settings& settings, std::string& error);
    bool isRecording() const { return file_ != nullptr; }
    const std::filesystem::path& file() const { return settings_.file; }

    /// The loop set the game's input (joystick, held, pointer over the UI) before the frame.
    void input(const platform::Input& in);
    /// `pixel` in the window of `window` pixels; stored in reference units (see referenceScale).
    void pointer(PointerPhase phase, int id, glm::vec2 pixel, glm::ivec2 window);
    void key(int key, int rawKey, bool down);
    void app(AppEvent event);
    void resize(int width, int height);
    /// A control-channel request line; lines that only read or that run frames are left out.
    void control(const std::string& line);
    /// A change the debug panel made at the drawing point of the frame running now.
    void drawControl(const std::string& line);
    /// A frame of `seconds` is about to run.
    void frame(double seconds);
    /// Frame `frame` has run: a digest every 60 frames (when on), and the second's bytes to the writer.
    void afterFrame(std::uint64_t frame, platform::World& world, const platform::PrefsStore* prefs);
    /// Ends the record after `frames` frames and closes the file (waits for the writer).
    void finish(std::uint64_t frames);

    /// Writes the record so far (header and every op) to `file`; false with `error` set on failure.
    bool saveCopy(const std::filesystem::path& file, std::string& error);
    /// From the crash handler: the record so far, then a crash op holding `text`, written to `file` with
    /// plain system calls. Returns false when the file could not be written.
    bool writeCrashReport(const char* file, std::uint64_t frame, const std::string& text) noexcept;

    /// Pixels per reference unit for a window: the reference screen of 1280 x 720 fitted inside it.
    static float referenceScale(glm::ivec2 window);

private:
    void handOff();
    void writerLoop();
    void stop();

    Settings settings_;
    platform::ReplayEncoder ops_;
    platform::DigestDelta digests_;
    std::vector<std::string> chunks_; // the record so far, the header first
    std::size_t bytes_ = 0;
    platform::Input lastInput_;
    bool hasInput_ = false;
    std::FILE* file_ = nullptr;
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    bool writeFailed_ = false;
};

} // namespace bw::app
