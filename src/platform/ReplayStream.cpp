/*
 * Turns a run's header and events into a compact byte string and reads them back in the same
 * order. The encoder appends an op byte plus its payload for each event, holding back plain 1/60 s
 * frames so that a run of them becomes one op. The decoder checks the magic and the JSON header
 * first, then hands out one event per call from a shared read position. Both sides remember the
 * last digest name, because each name is stored as a difference from the one before, so ops have
 * to be decoded in the order they were written. The hashing functions here give a fingerprint of a
 * content directory.
 */
#include "platform/ReplayStream.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace bw::platform {

namespace {

// The encoder compares against this exact double and the decoder hands the same one back, so both
// sides must keep using this one constant.
constexpr double nominalFrameSeconds = 1.0 / 60.0;

// Writes seven bits per byte, lowest first, with the top bit set on each byte but the last. 300
// becomes 0xAC 0x02: the low seven bits are 0x2C plus the 0x80 flag, and 300 >> 7 leaves 2.
void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

// Copies the value's bytes as they lie in memory, so floats keep their exact bits; Cursor::raw
// must read the same type back.
template <class T> void putRaw(std::string& out, T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.append(b, sizeof(T));
}

void putText(std::string& out, std::string_view text) {
    putVarint(out, text.size());
    out.append(text);
}

// Interleaves signs so that small negative numbers stay short as varints: 0, -1, 1, -2 become 0,
// 1, 2, 3. Without it -1 would take ten bytes.
std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
// The low bit carries the sign: 3 gives 1 ^ -1, which is -2.
std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// Reads the parts of one op; the first failure sticks.
struct Cursor {
    const std::string& bytes;
    // A reference to the decoder's own position, so each read here also advances the decoder.
    std::size_t& at;
    bool ok = true;

    std::uint64_t varint() {
        std::uint64_t v = 0;
        // Shifts 0 to 63 allow at most ten bytes. A tenth byte that still has its top bit set, or
        // input that ends early, falls through to the failure below.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= bytes.size()) break;
            const auto b = static_cast<std::uint8_t>(bytes[at++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0) return v;
        }
        ok = false;
        return 0;
    }
    template <class T> T raw() {
        T v{};
        // On too few bytes the position stays put and a zero value is returned, so callers can
        // read on and test `ok` once at the end.
        if (at + sizeof(T) > bytes.size()) {
            ok = false;
            return v;
        }
        std::memcpy(&v, bytes.data() + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    std::string text() {
        const std::uint64_t n = varint();
        // Compares with the bytes that remain instead of adding `n` to `at`, since a huge damaged
        // length could overflow that sum.
        if (!ok || n > bytes.size() - at) {
            ok = false;
            return {};
        }
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    }
};

// These names are written into the header's prefs entries and matched again in
// ReplayDecoder::open, so a change here has to be made there too.
const char* prefTypeName(const PrefValue& v) {
    return std::holds_alternative<std::int32_t>(v) ? "int" : std::holds_alternative<float>(v) ? "float" : "string";
}

} // namespace

std::uint64_t stableHash(std::string_view bytes, std::uint64_t seed) {
    // Eight bytes at a time through a multiply-xorshift mix; the tail byte by byte.
    constexpr std::uint64_t m = 0xff51afd7ed558ccdull;
    // Mixing in the length gives inputs of different length a different start value, even where
    // their bytes agree.
    std::uint64_t h = seed ^ (bytes.size() * m);
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w;
        // The copy allows a word to be read at any alignment. For 20 bytes this loop runs twice
        // and the tail loop takes the last 4.
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * m;
        h ^= h >> 32;
    }
    for (; i < bytes.size(); ++i) h = (h ^ static_cast<std::uint8_t>(bytes[i])) * 0x100000001b3ull;
    // The final shifts and multiplications spread the influence of each bit over the whole result,
    // which matters most after a short tail.
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::string hashContentDir(const std::filesystem::path& dir, std::string& error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    if (ec) {
        error = "content: cannot list " + dir.string() + ": " + ec.message();
        return {};
    }
    // Directory iteration has no defined order, and the hash is chained, so without the sort equal
    // content could give different results.
    std::sort(files.begin(), files.end());
    std::uint64_t h = stableHash("content");
    std::string bytes;
    for (const std::filesystem::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        if (!in) {
            error = "content: cannot read " + f.string();
            return {};
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The path is taken relative to `dir` with forward slashes, so moving the directory keeps
        // the hash while renaming a file inside it changes it. Each result seeds the next call.
        h = stableHash(std::filesystem::relative(f, dir).generic_string(), h);
        h = stableHash(bytes, h);
    }
    // Sixteen digits and the terminating null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// Returns the magic, a varint length and the JSON text. The op bytes from `take` belong directly
// behind it, as the decoder starts on them where the header text ends.
std::string ReplayEncoder::encodeHeader(const ReplayHeader& h) {
    nlohmann::json j;
    j["format"] = ReplayHeader::formatVersion;
    j["version"] = h.programVersion;
    j["content"] = h.contentHash;
    j["seed"] = h.seed;
    j["clock"] = h.clockStart;
    j["ads"] = h.adMode;
    j["scene"] = h.scene;
    j["bareScene"] = h.bareScene;
    j["autopilot"] = h.autopilot;
    j["screen"] = {h.screenWidth, h.screenHeight};
    j["windowed"] = h.windowed;
    j["digests"] = h.digests;
    j["fault"] = h.fault;
    j["startedAt"] = h.startedAt;
    nlohmann::json prefs = nlohmann::json::array();
    for (const auto& [key, value] : h.prefs) {
        nlohmann::json v;
        std::visit([&v](const auto& x) { v = x; }, value);
        // Each entry is an array of key, type name and value. The type name is needed because a
        // JSON number does not tell which of the two numeric alternatives it came from.
        prefs.push_back({key, prefTypeName(value), v});
    }
    j["prefs"] = std::move(prefs);
    std::string out(replayMagic);
    // A stored text that is not UTF-8 (a damaged store) is recorded with its bad bytes replaced, so that a
    // record can always be written; the replay then starts from that cleaned value.
    putText(out, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return out;
}

// Starts an op. Held-back frames go out first, otherwise an event would land in the record before
// frames that preceded it.
void ReplayEncoder::op(ReplayOp o) {
    flushFrames();
    bytes_.push_back(static_cast<char>(o));
}

// One frame costs a single byte; 600 in a row cost three, the op and a two-byte varint. The op
// bytes are pushed directly because `op` calls this method, and going through it would recurse
// without end while the count is still set.
void ReplayEncoder::flushFrames() {
    if (pendingFrames_ == 0) return;
    if (pendingFrames_ == 1) {
        bytes_.push_back(static_cast<char>(ReplayOp::Frame));
    } else {
        bytes_.push_back(static_cast<char>(ReplayOp::Frames));
        putVarint(bytes_, pendingFrames_);
    }
    pendingFrames_ = 0;
}

void ReplayEncoder::frame(double seconds) {
    if (seconds == nominalFrameSeconds) {
        ++pendingFrames_;
        return;
    }
    const double micros = std::round(seconds * 1e6);
    // Whole microseconds are used only if the decoder's division gives back the identical double:
    // 0.02 becomes 20000 and passes, while a third of a second does not and is stored raw.
    // Negative, huge and NaN lengths also fail the test, which keeps the cast to an integer in
    // range.
    if (micros >= 0.0 && micros < 1e12 && micros / 1e6 == seconds) {
        op(ReplayOp::FrameMicros);
        putVarint(bytes_, static_cast<std::uint64_t>(micros));
    } else {
        op(ReplayOp::FrameSeconds);
        putRaw(bytes_, seconds);
    }
}

void ReplayEncoder::inputSet(float x, float y, bool held, bool overUi) {
    op(ReplayOp::InputSet);
    putRaw(bytes_, x);
    putRaw(bytes_, y);
    // Bit 0 is `held` and bit 1 is `overUi`, so both together store 3.
    bytes_.push_back(static_cast<char>((held ? 1 : 0) | (overUi ? 2 : 0)));
}

// Writes no payload, and the decoder fills in no input fields for it, so whoever replays the
// record has to keep the last InputSet's values.
void ReplayEncoder::inputSame() {
    op(ReplayOp::InputSame);
}

void ReplayEncoder::pointer(int phase, int id, float x, float y) {
    op(ReplayOp::Pointer);
    bytes_.push_back(static_cast<char>(phase));
    putVarint(bytes_, zigzag(id));
    putRaw(bytes_, x);
    putRaw(bytes_, y);
}

// The down flag comes before the two codes; the decoder reads the parts in this same order.
void ReplayEncoder::key(int key, int rawKey, bool down) {
    op(ReplayOp::Key);
    bytes_.push_back(static_cast<char>(down ? 1 : 0));
    putVarint(bytes_, zigzag(key));
    putVarint(bytes_, zigzag(rawKey));
}

void ReplayEncoder::app(int event) {
    op(ReplayOp::App);
    bytes_.push_back(static_cast<char>(event));
}

void ReplayEncoder::resize(int width, int height) {
    op(ReplayOp::Resize);
    putVarint(bytes_, zigzag(width));
    putVarint(bytes_, zigzag(height));
}

void ReplayEncoder::control(std::string_view line) {
    op(ReplayOp::Control);
    putText(bytes_, line);
}

void ReplayEncoder::drawControl(std::string_view line) {
    op(ReplayOp::DrawControl);
    putText(bytes_, line);
}

void ReplayEncoder::name(std::uint32_t id, std::string_view key) {
    op(ReplayOp::Name);
    putVarint(bytes_, id);
    // After "belt/1", the name "belt/12" is stored as 6 shared bytes and the rest "2". The first
    // name shares nothing, as `lastName_` starts out empty.
    std::size_t shared = 0;
    while (shared < key.size() && shared < lastName_.size() && key[shared] == lastName_[shared]) ++shared;
    putVarint(bytes_, shared);
    putText(bytes_, key.substr(shared));
    lastName_.assign(key);
}

void ReplayEncoder::digest(std::uint64_t frame, std::uint64_t total,
                           const std::vector<std::pair<std::uint32_t, std::uint32_t>>& changed,
                           const std::vector<std::uint32_t>& gone) {
    op(ReplayOp::Digest);
    putVarint(bytes_, frame);
    putRaw(bytes_, total);
    putVarint(bytes_, changed.size());
    for (const auto& [id, hash] : changed) {
        putVarint(bytes_, id);
        // Hashes are written as four fixed bytes, since a large 32-bit value would need five as a
        // varint; ids are usually small and gain from one.
        putRaw(bytes_, hash);
    }
    putVarint(bytes_, gone.size());
    for (std::uint32_t id : gone) putVarint(bytes_, id);
}

void ReplayEncoder::end(std::uint64_t frames) {
    op(ReplayOp::End);
    putVarint(bytes_, frames);
}

void ReplayEncoder::crash(std::uint64_t frame, std::string_view text) {
    op(ReplayOp::Crash);
    putVarint(bytes_, frame);
    putText(bytes_, text);
}

// Empties the buffer but keeps `lastName_`, so later pieces still build on names in earlier ones
// and must be joined in order. A run of frames that spans a take is split into two ops.
std::string ReplayEncoder::take() {
    flushFrames();
    std::string out;
    out.swap(bytes_);
    return out;
}

bool ReplayDecoder::open(std::string bytes, std::string& error) {
    bytes_ = std::move(bytes);
    at_ = 0;
    // Input shorter than the magic also compares unequal, so the position set below lies within
    // the bytes.
    if (bytes_.compare(0, replayMagic.size(), replayMagic) != 0) {
        error = "not a Beltworks replay (the file does not start with \"BWREPLAY\")";
        return false;
    }
    at_ = replayMagic.size();
    Cursor c{bytes_, at_};
    const std::string text = c.text();
    if (!c.ok) {
        error = "the header is cut short";
        return false;
    }
    // With exceptions turned off, malformed text yields a discarded value, which the object test
    // below rejects as well.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        error = "the header is not a JSON object";
        return false;
    }
    try {
        const int format = j.at("format").get<int>();
        // Checked before the other fields are read, so a record of another format gets this
        // message and not a complaint about some missing key.
        if (format != ReplayHeader::formatVersion) {
            error = "record format " + std::to_string(format) + " (this program reads format " +
                    std::to_string(ReplayHeader::formatVersion) + ")";
            return false;
        }
        ReplayHeader& h = header_;
        h.programVersion = j.at("version").get<std::string>();
        h.contentHash = j.at("content").get<std::string>();
        h.seed = j.at("seed").get<std::uint64_t>();
        h.clockStart = j.at("clock").get<std::string>();
        h.adMode = j.at("ads").get<std::string>();
        h.scene = j.at("scene").get<int>();
        // `value` falls back to a default when the key is absent, whereas `at` throws and ends in
        // the handler below.
        h.bareScene = j.value("bareScene", -1);
        h.autopilot = j.at("autopilot").get<bool>();
        h.screenWidth = j.at("screen").at(0).get<int>();
        h.screenHeight = j.at("screen").at(1).get<int>();
        h.windowed = j.at("windowed").get<bool>();
        h.digests = j.at("digests").get<bool>();
        h.fault = j.value("fault", "");
        h.startedAt = j.value("startedAt", "");
        for (const nlohmann::json& e : j.at("prefs")) {
            const std::string key = e.at(0).get<std::string>();
            const std::string type = e.at(1).get<std::string>();
            if (type == "int")
                h.prefs.emplace_back(key, e.at(2).get<std::int32_t>());
            else if (type == "float")
                h.prefs.emplace_back(key, e.at(2).get<float>());
            else if (type == "string")
                h.prefs.emplace_back(key, e.at(2).get<std::string>());
            else
                throw std::runtime_error("prefs entry \"" + key + "\": unknown type \"" + type + "\"");
        }
    } catch (const std::exception& e) {
        error = std::string("header: ") + e.what();
        return false;
    }
    return true;
}

// The end of the bytes leaves `error` untouched, so a caller must pass it in empty to tell the end
// from damage. Only the fields the op uses are written; the others keep what an earlier event left
// in them.
bool ReplayDecoder::next(ReplayEvent& e, std::string& error) {
    if (at_ >= bytes_.size()) return false;
    const std::size_t start = at_;
    const auto o = static_cast<ReplayOp>(static_cast<std::uint8_t>(bytes_[at_++]));
    Cursor c{bytes_, at_};
    e.op = o;
    switch (o) {
    case ReplayOp::Frame:
        e.count = 1;
        e.seconds = nominalFrameSeconds;
        break;
    case ReplayOp::Frames:
        e.count = c.varint();
        e.seconds = nominalFrameSeconds;
        break;
    case ReplayOp::FrameMicros:
        e.count = 1;
        // Must stay the same division the encoder tested with, or the frame length could differ in
        // its last bit.
        e.seconds = static_cast<double>(c.varint()) / 1e6;
        break;
    case ReplayOp::FrameSeconds:
        e.count = 1;
        e.seconds = c.raw<double>();
        break;
    case ReplayOp::InputSame:
        break;
    case ReplayOp::InputSet: {
        e.x = c.raw<float>();
        e.y = c.raw<float>();
        const auto bits = c.raw<std::uint8_t>();
        e.held = (bits & 1) != 0;
        e.overUi = (bits & 2) != 0;
        break;
    }
    case ReplayOp::Pointer:
        e.phase = c.raw<std::uint8_t>();
        e.id = static_cast<int>(unzigzag(c.varint()));
        e.x = c.raw<float>();
        e.y = c.raw<float>();
        break;
    case ReplayOp::Key:
        e.held = c.raw<std::uint8_t>() != 0;
        e.id = static_cast<int>(unzigzag(c.varint()));
        // The raw code travels in the unsigned `count`; a negative one has to be cast back to a
        // signed type by the reader.
        e.count = static_cast<std::uint64_t>(unzigzag(c.varint()));
        break;
    case ReplayOp::App:
        e.phase = c.raw<std::uint8_t>();
        break;
    case ReplayOp::Resize:
        e.width = static_cast<int>(unzigzag(c.varint()));
        e.height = static_cast<int>(unzigzag(c.varint()));
        break;
    case ReplayOp::Control:
    case ReplayOp::DrawControl:
        e.text = c.text();
        break;
    case ReplayOp::Name: {
        e.id = static_cast<int>(c.varint());
        const std::uint64_t shared = c.varint();
        // A record cannot share more than the previous name holds, so a larger number means
        // damage.
        if (shared > lastName_.size()) {
            c.ok = false;
            break;
        }
        e.text = lastName_.substr(0, shared) + c.text();
        lastName_ = e.text;
        break;
    }
    case ReplayOp::Digest: {
        e.count = c.varint();
        e.total = c.raw<std::uint64_t>();
        // The event may be reused between calls, and the loops below only append.
        e.changed.clear();
        e.gone.clear();
        const std::uint64_t n = c.varint();
        // Testing `c.ok` on each pass stops a damaged count from adding entries long after the
        // bytes have run out.
        for (std::uint64_t i = 0; c.ok && i < n; ++i) {
            const auto id = static_cast<std::uint32_t>(c.varint());
            e.changed.emplace_back(id, c.raw<std::uint32_t>());
        }
        const std::uint64_t g = c.varint();
        for (std::uint64_t i = 0; c.ok && i < g; ++i) e.gone.push_back(static_cast<std::uint32_t>(c.varint()));
        break;
    }
    case ReplayOp::End:
        e.count = c.varint();
        break;
    case ReplayOp::Crash:
        e.count = c.varint();
        e.text = c.text();
        break;
    // The length of an unknown op cannot be known, so there is no way to skip it and go on.
    default:
        error = "unknown op " + std::to_string(static_cast<int>(o)) + " at byte " + std::to_string(start);
        return false;
    }
    // One test covers all reads above, because a failed read leaves `ok` false for the rest of the
    // op.
    if (!c.ok) {
        error = "op " + std::to_string(static_cast<int>(o)) + " at byte " + std::to_string(start) + " is cut short";
        return false;
    }
    return true;
}

} // namespace bw::platform
