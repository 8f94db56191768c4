#pragma once

#include "platform/PrefsStore.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bw::platform {

/// What a record needs, besides its inputs, to play a run again: the program and content it was made
/// with and the state the run started from. Stored as one JSON object after the file's magic bytes.
struct ReplayHeader {
    static constexpr int formatVersion = 1;

    std::string programVersion;
    std::string contentHash; // hex, see hashContentDir
    std::uint64_t seed = 1;
    std::string clockStart; // LocalDateTime::toBinaryText of the device clock's start
    std::string adMode;     // ready | none | fail
    int scene = -1;         // --scene, or -1 for the boot scene
    int bareScene = -1;     // --bare-scene, or -1
    bool autopilot = false; // the autopilot played (it plays again in the replay)
    int screenWidth = 1280; // the autopilot's and the window's size at the start
    int screenHeight = 720;
    bool windowed = false; // the screen UI was laid out every frame
    bool digests = false;  // state digests are written every second
    std::string fault;     // the test-only fault switch, when it was on
    std::string startedAt; // the machine's local time at the start, for people reading the record
    std::vector<std::pair<std::string, PrefValue>> prefs; // the whole store at the start
};

/// One step of a record, in the order things happened. Everything between two frames is what arrived
/// before the second of them.
enum class ReplayOp : std::uint8_t {
    Frame = 0x01,        // one frame of exactly 1/60 s
    Frames = 0x02,       // `count` such frames in a row
    FrameMicros = 0x03,  // one frame of `count` microseconds
    FrameSeconds = 0x04, // one frame of `seconds` (any other length)
    InputSame = 0x10,    // the input (joystick, held, over the UI) set again to the last InputSet's values
    InputSet = 0x11,     // the input set to `x`, `y`, `held`, `overUi`
    Pointer = 0x20,      // `phase` (0 down, 1 move, 2 up), pointer `id`, `x`, `y` in reference units
    Key = 0x21,          // key `id` (the window's key enumeration), raw code `count`, `held` = down
    App = 0x22,          // application event `phase`: 0 pause, 1 resume, 2 focus, 3 blur
    Resize = 0x23,       // the window is `width` x `height` pixels
    Control = 0x24,      // a control-channel request line `text` that changes the game
    DrawControl = 0x25,  // the same, made by the debug panel at the drawing point of the frame before it
    Name = 0x30,         // digest key `text` gets the number `id` (stored as the length it shares with the
                         // previous name, then the rest)
    Digest = 0x31,       // after frame `count`: `total`, then `changed` (id, hash) and `gone` ids
    End = 0x40,          // the run ended normally after `count` frames
    Crash = 0x41,        // the run crashed in frame `count`; `text` is the report
};

struct ReplayEvent {
    ReplayOp op = ReplayOp::Frame;
    std::uint64_t count = 0;
    double seconds = 0.0;
    float x = 0.0f, y = 0.0f;
    bool held = false, overUi = false;
    int phase = 0;
    int id = 0;
    int width = 0, height = 0;
    std::uint64_t total = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> changed;
    std::vector<std::uint32_t> gone;
    std::string text;
};

/// Appends ops to a byte string. Runs of plain 1/60 s frames are folded into one op.
class ReplayEncoder {
public:
    static std::string encodeHeader(const ReplayHeader& header);

    void frame(double seconds);
    void inputSet(float x, float y, bool held, bool overUi);
    void inputSame();
    void pointer(int phase, int id, float x, float y);
    void key(int key, int rawKey, bool down);
    void app(int event);
    void resize(int width, int height);
    void control(std::string_view line);
    void drawControl(std::string_view line);
    void name(std::uint32_t id, std::string_view key);
    void digest(std::uint64_t frame, std::uint64_t total,
                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& changed,
                const std::vector<std::uint32_t>& gone);
    void end(std::uint64_t frames);
    void crash(std::uint64_t frame, std::string_view text);

    /// Everything appended since the last take, with a pending run of frames written out first.
    std::string take();
    std::size_t size() const { return bytes_.size(); }

private:
    void flushFrames();
    void op(ReplayOp op);

    std::string bytes_;
    std::uint64_t pendingFrames_ = 0;
    std::string lastName_;
};

/// Reads a whole record: the header, then one op at a time. Every error names the byte offset.
class ReplayDecoder {
public:
    /// False with `error` set when the bytes are not a record this program can read.
    bool open(std::string bytes, std::string& error);
    const ReplayHeader& header() const { return header_; }
    /// The next op; false at the end of the bytes or on a damaged op (`error` set then).
    bool next(ReplayEvent& event, std::string& error);
    std::size_t offset() const { return at_; }
    /// Goes back to an offset `offset` gave (to look ahead one op).
    void seek(std::size_t offset) { at_ = offset; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    ReplayHeader header_;
    std::string lastName_;
};

/// The file's first bytes.
inline constexpr std::string_view replayMagic = "BWREPLAY";

/// A 64-bit hash of every file below `dir` (relative paths and contents, in path order), as 16 hex
/// digits; empty with `error` set when a file cannot be read.
std::string hashContentDir(const std::filesystem::path& dir, std::string& error);

/// A stable 64-bit hash of bytes (the same on every build and machine), seeded with `seed` to chain.
std::uint64_t stableHash(std::string_view bytes, std::uint64_t seed = 0x9e3779b97f4a7c15ull);

} // namespace bw::platform
