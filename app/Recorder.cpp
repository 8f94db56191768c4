/*
 * Encodes what reaches the game, and the frames it runs, into a byte stream and gets that stream
 * to disk on a second thread. The reporting calls append to ops_; on every 60th frame afterFrame()
 * calls handOff(), which takes the bytes, keeps them in chunks_ and queues a copy for
 * writerLoop(). The queue and the stop flag are shared under mutex_, while the writer never
 * touches ops_ or chunks_. A non-null file_ means recording is on, so the reporting calls do
 * nothing before start() succeeds or after stop().
 */
#include "app/Recorder.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bw::app {

namespace {
// Hand-offs and digests go by frame number, not by the clock: they fall on frames 60, 120, 180 and
// so on.
constexpr std::uint64_t framesPerSecond = 60;

// Loops because write() may accept fewer bytes than asked. An interrupted call is retried, and a
// result of zero counts as failure so the loop cannot spin forever.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
} // namespace

// Stopping without finish() writes no end op and leaves out what ops_ gathered since the last
// hand-off; a replay then reports a record that stops without an end.
Recorder::~Recorder() {
    stop();
}

// The smaller ratio wins, so the whole reference screen fits: 1920 x 1080 gives 1.5, and 1280 x
// 1440 gives min(1, 2) = 1. Sizes below 1 are raised to 1, which keeps the result above zero for
// the division in pointer().
float Recorder::referenceScale(glm::ivec2 window) {
    const float sx = static_cast<float>(std::max(window.x, 1)) / 1280.0f;
    const float sy = static_cast<float>(std::max(window.y, 1)) / 720.0f;
    return std::min(sx, sy);
}

bool Recorder::start(const platform::ReplayHeader& header, const Settings& settings, std::string& error) {
    settings_ = settings;
    std::error_code ec;
    if (settings.file.has_parent_path()) std::filesystem::create_directories(settings.file.parent_path(), ec);
    file_ = std::fopen(settings.file.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write " + settings.file.string() + ": " + std::strerror(errno);
        return false;
    }
    std::string head = platform::ReplayEncoder::encodeHeader(header);
    if (std::fwrite(head.data(), 1, head.size(), file_) != head.size() || std::fflush(file_) != 0) {
        error = "cannot write " + settings.file.string() + ": " + std::strerror(errno);
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    // The header counts towards maxBytes and becomes the first chunk, so that a copy or crash
    // report built from chunks_ is a complete record. From the next step on, the writer thread
    // does the writing to file_.
    bytes_ = head.size();
    chunks_.push_back(std::move(head));
    writer_ = std::thread([this] { writerLoop(); });
    return true;
}

void Recorder::input(const platform::Input& in) {
    if (file_ == nullptr) return;
    // hasInput_ forces the first report to be stored in full, even when it equals the default
    // values in lastInput_.
    if (hasInput_ && in.joystick == lastInput_.joystick && in.joystickHeld == lastInput_.joystickHeld &&
        in.pointerOverUi == lastInput_.pointerOverUi) {
        ops_.inputSame();
        return;
    }
    ops_.inputSet(in.joystick.x, in.joystick.y, in.joystickHeld, in.pointerOverUi);
    lastInput_ = in;
    hasInput_ = true;
}

void Recorder::pointer(PointerPhase phase, int id, glm::vec2 pixel, glm::ivec2 window) {
    if (file_ == nullptr) return;
    const float s = referenceScale(window);
    ops_.pointer(static_cast<int>(phase), id, pixel.x / s, pixel.y / s);
}

void Recorder::key(int key, int rawKey, bool down) {
    if (file_ != nullptr) ops_.key(key, rawKey, down);
}

void Recorder::app(AppEvent event) {
    if (file_ != nullptr) ops_.app(static_cast<int>(event));
}

void Recorder::resize(int width, int height) {
    if (file_ != nullptr) ops_.resize(width, height);
}

void Recorder::control(const std::string& line) {
    if (file_ == nullptr) return;
    // With exceptions turned off, a malformed line gives a discarded value, which the is_object()
    // test rejects.
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    // A line that does not parse changes nothing (its reply is an error), and neither do the reading
    // ops; stepping ops are the frames they run, which the record holds anyway.
    if (!request.is_object() || !request.contains("op") || !request["op"].is_string()) return;
    static const char* const unrecorded[] = {"step", "run", "get", "find", "scene", "prefs", "transform", "saveReplay"};
    const std::string op = request["op"].get<std::string>();
    for (const char* u : unrecorded)
        if (op == u) return;
    ops_.control(line);
}

void Recorder::drawControl(const std::string& line) {
    if (file_ != nullptr) ops_.drawControl(line);
}

void Recorder::frame(double seconds) {
    if (file_ != nullptr) ops_.frame(seconds);
}

void Recorder::afterFrame(std::uint64_t frame, platform::World& world, const platform::PrefsStore* prefs) {
    if (file_ == nullptr || frame % framesPerSecond != 0) return;
    if (settings_.digests) {
        const std::vector<platform::StateDigest::Entry> entries = platform::StateDigest::compute(world, prefs);
        const platform::DigestDelta::Change change = digests_.diff(entries);
        // Names go in ahead of the digest that first uses their ids, because the player must know
        // an id's name before it compares.
        for (const auto& [id, key] : change.newNames) ops_.name(id, key);
        ops_.digest(frame, platform::StateDigest::total(entries), change.changed, change.gone);
    }
    handOff();
}

void Recorder::handOff() {
    std::string chunk = ops_.take();
    if (chunk.empty()) return;
    bytes_ += chunk.size();
    // The chunk that crosses the limit is not queued. stop() must come first, since it joins the
    // writer and closes the file before that file is removed; clearing chunks_ then makes
    // saveCopy() and writeCrashReport() refuse.
    if (settings_.maxBytes > 0 && bytes_ > settings_.maxBytes) {
        platform::log().warn("record: {} passed {} MB; recording stops here (a crash from now on leaves no "
                             "replay)",
                             settings_.file.string(), settings_.maxBytes >> 20);
        stop();
        chunks_.clear();
        std::error_code ec;
        std::filesystem::remove(settings_.file, ec);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(chunk);
    }
    wake_.notify_one();
    chunks_.push_back(std::move(chunk));
}

// The lock is released during the disk write, so handOff() waits at most for a queue operation.
// stopping_ is tested only after the queue has been emptied, so chunks queued before stop() are
// still written.
void Recorder::writerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        while (!queue_.empty()) {
            std::string chunk = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            const bool ok =
                std::fwrite(chunk.data(), 1, chunk.size(), file_) == chunk.size() && std::fflush(file_) == 0;
            lock.lock();
            if (!ok) writeFailed_ = true;
        }
        if (stopping_) return;
    }
}

void Recorder::stop() {
    if (file_ == nullptr) return;
    {
        // Setting the flag under the mutex keeps the writer from missing it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
    std::fclose(file_);
    file_ = nullptr;
    // Read without the lock, which is fine because the writer has been joined.
    if (writeFailed_)
        platform::log().warn("record: writing {} failed; the record is incomplete", settings_.file.string());
}

void Recorder::finish(std::uint64_t frames) {
    if (file_ == nullptr) return;
    ops_.end(frames);
    handOff();
    // Does nothing if handOff() has already stopped the recording at the size limit.
    stop();
}

bool Recorder::saveCopy(const std::filesystem::path& file, std::string& error) {
    if (chunks_.empty()) {
        error = "nothing is being recorded";
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    bool ok = out != nullptr;
    // The frames since the last hand-off belong in the copy too; they stay in the stream for the file.
    for (const std::string& c : chunks_) ok = ok && std::fwrite(c.data(), 1, c.size(), out) == c.size();
    // take() empties the encoder it is called on, so it runs on a copy and ops_ keeps its bytes
    // for the next hand-off.
    platform::ReplayEncoder tail = ops_;
    const std::string rest = tail.take();
    ok = ok && std::fwrite(rest.data(), 1, rest.size(), out) == rest.size();
    if (out != nullptr) ok = std::fclose(out) == 0 && ok;
    if (!ok) error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return ok;
}

bool Recorder::writeCrashReport(const char* file, std::uint64_t frame, const std::string& text) noexcept {
    if (chunks_.empty()) return false;
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    // Needs no lock, as the writer thread works from queue_ and leaves chunks_ alone.
    for (const std::string& c : chunks_) ok = ok && writeAll(fd, c.data(), c.size());
    try {
        platform::ReplayEncoder tail = ops_;
        tail.crash(frame, text);
        const std::string rest = tail.take();
        ok = ok && writeAll(fd, rest.data(), rest.size());
    } catch (...) {
        ok = false; // out of memory while crashing: the record without its crash op still replays
    }
    // close() stands first so that the descriptor is released even when an earlier write failed.
    return ::close(fd) == 0 && ok;
}

} // namespace bw::app
