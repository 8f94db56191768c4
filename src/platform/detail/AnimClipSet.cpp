/*
 * Builds a set of clips from JSON, following include lists from file to file. Each clip is checked
 * in full and prepared for sampling before it is stored, and its tracks are given channel numbers
 * shared across the whole set. Problems are raised as AnimLoadError from wherever they are found,
 * through a context that knows the file, clip, track and field. The public loaders catch that
 * error, hand its text to the caller and drop the half-built set.
 */
#include "platform/detail/AnimClipSet.h"

#include "platform/detail/AnimLoadContext.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace bw::platform::detail {

using nlohmann::json;

namespace {

// Includes nest at most this deep; deeper means a file includes itself, directly or not.
constexpr int maxIncludeDepth = 8;

std::string inQuotes(std::string_view s) {
    std::string q = "\"";
    q += s;
    q += '"';
    return q;
}

// The property is required. fail() has to throw, because no return value follows it here or in the
// readers below.
AnimProperty readProperty(const json& track, const AnimLoadContext& where) {
    const std::string p = where.string(track, "property", {}, true);
    if (p == "position") return AnimProperty::Position;
    if (p == "rotation") return AnimProperty::Rotation;
    if (p == "scale") return AnimProperty::Scale;
    where.field("property").fail("expected \"position\", \"rotation\" or \"scale\", got " + inQuotes(p));
}

// Clips pass linear as the fallback and tracks pass their clip's setting, so a track overrides the
// clip and the clip overrides the default.
AnimInterpolation readInterpolation(const json& object, const AnimLoadContext& where, AnimInterpolation fallback) {
    if (!object.contains("interpolation")) return fallback;
    const std::string s = where.string(object, "interpolation");
    if (s == "linear") return AnimInterpolation::Linear;
    if (s == "smooth") return AnimInterpolation::Smooth;
    where.field("interpolation").fail("expected \"linear\" or \"smooth\", got " + inQuotes(s));
}

AnimWrap readWrap(const json& clip, const AnimLoadContext& where) {
    const std::string s = where.string(clip, "wrap", "once");
    if (s == "once") return AnimWrap::Once;
    if (s == "loop") return AnimWrap::Loop;
    if (s == "clampForever") return AnimWrap::ClampForever;
    where.field("wrap").fail("expected \"once\", \"loop\" or \"clampForever\", got " + inQuotes(s));
}

// "Arm/Hand" passes, while "/Arm", "Arm/" and "Arm//Hand" fail. Whether the child exists is not
// known until the clip is bound.
void checkPath(const std::string& path, const AnimLoadContext& where) {
    if (path.empty()) return; // the animated object itself
    if (path.front() == '/' || path.back() == '/' || path.find("//") != std::string::npos)
        where.field("path").fail("malformed child path " + inQuotes(path) + " (names separated by single '/')");
}

glm::vec3 readVec3(const json& value, const AnimLoadContext& where) {
    if (!value.is_array() || value.size() != 3)
        where.fail("expected three numbers [x, y, z], got " + describeJson(value));
    glm::vec3 v;
    // Each element is checked before conversion, so the message can name the bad index.
    for (int i = 0; i < 3; ++i) {
        if (!value[static_cast<std::size_t>(i)].is_number())
            where.fail("expected three numbers [x, y, z], got " + describeJson(value[static_cast<std::size_t>(i)]) +
                       " at index " + std::to_string(i));
        v[i] = value[static_cast<std::size_t>(i)].get<float>();
    }
    return v;
}

} // namespace

const AnimClip* AnimClipSet::find(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : &clips_[static_cast<std::size_t>(i)];
}

// Linear search; -1 means no such clip. The index also addresses `clipFiles_`.
int AnimClipSet::indexOf(std::string_view name) const {
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

// A channel is a pair of path and property. With ("Arm", position) at 0, ("Arm", rotation) gets 1,
// and another clip that moves "Arm" gets 0 again. Entries are only appended, so numbers already
// stored in tracks stay valid.
std::uint32_t AnimClipSet::channelFor(const std::string& path, AnimProperty property) {
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].property == property && channels_[i].path == path) return static_cast<std::uint32_t>(i);
    channels_.push_back({path, property});
    return static_cast<std::uint32_t>(channels_.size() - 1);
}

// The clip joins the set only after every check has passed, but its channels are registered along
// the way. After a throw the set may hold channels without a clip, so callers discard it.
void AnimClipSet::readClip(const std::string& name, const json& value, const AnimLoadContext& context) {
    const AnimLoadContext where = context.at("clip " + inQuotes(name));
    where.object(value);
    where.onlyFields(value, {"wrap", "length", "interpolation", "tracks", "events"});
    if (name.empty()) where.fail("a clip needs a name");
    const int existing = indexOf(name);
    if (existing >= 0) {
        // Names are unique across all included files. A file reached through two includes is read
        // twice and fails here on its first clip.
        const std::string& other = clipFiles_[static_cast<std::size_t>(existing)];
        where.fail("defined twice" + (other == context.file() ? std::string() : " (also in " + other + ")"));
    }

    AnimClip clip;
    clip.name = name;
    clip.wrap = readWrap(value, where);
    const AnimInterpolation clipInterpolation = readInterpolation(value, where, AnimInterpolation::Linear);
    // Presence is remembered apart from the value: an explicit length of 0 limits the keys to time
    // 0, while an omitted one is taken from the keys.
    const bool hasLength = value.contains("length");
    clip.length = where.number(value, "length", 0.0f);
    if (clip.length < 0.0f) where.field("length").fail("must not be negative");

    const json* tracks = where.member(value, "tracks", false);
    float lastKey = 0.0f;
    if (tracks != nullptr) {
        if (!tracks->is_array()) where.field("tracks").fail("expected an array, got " + describeJson(*tracks));
        for (std::size_t ti = 0; ti < tracks->size(); ++ti) {
            const json& t = (*tracks)[ti];
            const AnimLoadContext tw = where.at("track " + std::to_string(ti));
            tw.object(t);
            tw.onlyFields(t, {"path", "property", "interpolation", "keys"});
            AnimTrack track;
            const std::string path = tw.string(t, "path", {}, true);
            checkPath(path, tw);
            track.property = readProperty(t, tw);
            track.interpolation = readInterpolation(t, tw, clipInterpolation);
            track.channel = channelFor(path, track.property);
            // Comparing channels is enough, since equal path and property give the same number.
            // Two tracks on one channel would both add to the same pose entry.
            for (const AnimTrack& other : clip.tracks)
                if (other.channel == track.channel)
                    tw.fail("a second track for the " + std::string(t["property"].get<std::string>()) + " of " +
                            inQuotes(path));

            const json* keys = tw.member(t, "keys", true);
            const AnimLoadContext kw = tw.field("keys");
            if (!keys->is_array() || keys->empty()) kw.fail("expected a non-empty array of [time, [x, y, z]]");
            for (std::size_t ki = 0; ki < keys->size(); ++ki) {
                const json& k = (*keys)[ki];
                const AnimLoadContext kk = kw.at("key " + std::to_string(ki));
                if (!k.is_array() || k.size() != 2 || !k[0].is_number())
                    kk.fail("expected [time, [x, y, z]], got " + describeJson(k));
                AnimKey key;
                key.time = k[0].get<float>();
                key.value = readVec3(k[1], kk);
                if (key.time < 0.0f) kk.fail("time " + k[0].dump() + " is negative");
                // Equal times are refused too: AnimTrack::evaluate divides by the gap between
                // neighbouring keys.
                if (!track.keys.empty() && key.time <= track.keys.back().time)
                    kk.fail("time " + k[0].dump() + " does not come after the previous key's");
                if (hasLength && key.time > clip.length)
                    kk.fail("time " + k[0].dump() + " is past the clip's length " + json(clip.length).dump());
                track.keys.push_back(key);
            }
            // The longest track decides. Tracks ending at 0.5 and 1.25 give a clip without a
            // length 1.25 seconds; no tracks at all give 0.
            lastKey = std::max(lastKey, track.keys.back().time);
            clip.tracks.push_back(std::move(track));
        }
    }
    if (!hasLength) clip.length = lastKey;

    // Events come after the tracks because their range check needs the final length. An event
    // exactly at the end is accepted.
    const json* events = where.member(value, "events", false);
    if (events != nullptr) {
        if (!events->is_array()) where.field("events").fail("expected an array, got " + describeJson(*events));
        for (std::size_t ei = 0; ei < events->size(); ++ei) {
            const json& e = (*events)[ei];
            const AnimLoadContext ew = where.at("event " + std::to_string(ei));
            ew.object(e);
            ew.onlyFields(e, {"time", "function"});
            AnimEvent event;
            event.time = ew.number(e, "time", 0.0f, true);
            event.function = ew.string(e, "function", {}, true);
            if (event.function.empty()) ew.field("function").fail("must name an operation");
            if (event.time < 0.0f || event.time > clip.length)
                ew.field("time").fail("outside the clip (0 to " + json(clip.length).dump() + ")");
            clip.events.push_back(std::move(event));
        }
    }
    // Needs the keys, wrap mode and length settled, since tangents at a loop's seam depend on all
    // three. It also sorts the events, which may stand in any order in the file.
    clip.prepare();
    clips_.push_back(std::move(clip));
    // Pushed together with the clip, so both lists keep the same indices.
    clipFiles_.push_back(context.file());
}

// Included files are read before the document's own clips, depth first, so their clips get the
// lower indices and a name clash is reported at the including file.
void AnimClipSet::readClips(const json& document, const AnimLoadContext& context, const std::filesystem::path& baseDir,
                            int includeDepth) {
    if (const json* include = context.member(document, "include", false)) {
        const AnimLoadContext iw = context.field("include");
        if (!include->is_array()) iw.fail("expected an array of file names, got " + describeJson(*include));
        // The top document has depth 0, so files down to depth 8 are read, but one at depth 8 may
        // not have an include list itself. This ends a cycle of includes with an error instead of
        // endless recursion.
        if (includeDepth >= maxIncludeDepth) iw.fail("includes nest too deep (a file includes itself?)");
        for (const json& name : *include) {
            if (!name.is_string()) iw.fail("expected a file name, got " + describeJson(name));
            // An absolute name replaces `baseDir` altogether, as the path operator does.
            const std::filesystem::path path = baseDir / name.get<std::string>();
            const AnimLoadContext fileContext(path.lexically_normal().string());
            const json included = readJsonFile(path, fileContext);
            fileContext.object(included);
            // A default clip may be named only by the top document, so it is refused in an
            // included file.
            fileContext.onlyFields(included, {"include", "clips"});
            // The included file's own directory becomes the base for its nested includes.
            readClips(included, fileContext, path.parent_path(), includeDepth + 1);
        }
    }
    if (const json* clips = context.member(document, "clips", false)) {
        if (!clips->is_object()) context.field("clips").fail("expected an object of named clips");
        // The JSON library keeps object members sorted by key, so clips are numbered by name, not
        // by their order in the file.
        for (auto it = clips->begin(); it != clips->end(); ++it) readClip(it.key(), it.value(), context);
    }
}

std::optional<AnimClipSet> AnimClipSet::fromJson(const json& document, const std::string& fileLabel,
                                                 const std::filesystem::path& baseDir, std::string& error) {
    const AnimLoadContext context(fileLabel);
    try {
        context.object(document);
        context.onlyFields(document, {"defaultClip", "include", "clips"});
        AnimClipSet set;
        set.readClips(document, context, baseDir, 0);
        // Checked once all clips are in, so the default may come from an included file. An absent
        // or empty name means there is none.
        set.defaultClip_ = context.string(document, "defaultClip");
        if (!set.defaultClip_.empty() && set.find(set.defaultClip_) == nullptr)
            context.field("defaultClip").fail("no clip named " + inQuotes(set.defaultClip_));
        return set;
    } catch (const AnimLoadError& e) {
        error = e.what();
        return std::nullopt;
    }
}

// fromJson reports its own errors, so the catch here serves the reading of the file.
std::optional<AnimClipSet> AnimClipSet::loadFile(const std::filesystem::path& path, std::string& error) {
    const AnimLoadContext context(path.string());
    try {
        const json document = readJsonFile(path, context);
        return fromJson(document, path.string(), path.parent_path(), error);
    } catch (const AnimLoadError& e) {
        error = e.what();
        return std::nullopt;
    }
}

} // namespace bw::platform::detail
