#pragma once

#include "platform/detail/AnimClip.h"
#include "platform/detail/AnimPose.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform::detail {

class AnimLoadContext;

/// Named clips and the table of channels they drive. A clip player loads one from a file; an animator
/// controller holds one for its states. Clips of one set share its channel numbering, so one pose buffer
/// and one binding to child transforms serve all of them.
class AnimClipSet {
public:
    const std::vector<AnimChannel>& channels() const { return channels_; }
    const std::vector<AnimClip>& clips() const { return clips_; }
    /// The clip named `name`, or null.
    const AnimClip* find(std::string_view name) const;
    int indexOf(std::string_view name) const;
    /// The clip a player starts with `Play()` and with play-automatically; empty when the file names none.
    const std::string& defaultClip() const { return defaultClip_; }

    /// Loads a clip file: `{"defaultClip": ..., "include": [files], "clips": {name: clip}}`. Included files
    /// are read relative to the including file. On failure returns nothing and sets `error` to a message
    /// naming the file, the clip, the track and the field.
    static std::optional<AnimClipSet> loadFile(const std::filesystem::path& path, std::string& error);
    static std::optional<AnimClipSet> fromJson(const nlohmann::json& document, const std::string& fileLabel,
                                               const std::filesystem::path& baseDir, std::string& error);

    /// Reads the "clips" object and the "include" list of `document` into this set; throws AnimLoadError.
    /// Used by the controller loader, whose files carry clips the same way.
    void readClips(const nlohmann::json& document, const AnimLoadContext& context, const std::filesystem::path& baseDir,
                   int includeDepth);
    void setDefaultClip(std::string name) { defaultClip_ = std::move(name); }

private:
    std::uint32_t channelFor(const std::string& path, AnimProperty property);
    void readClip(const std::string& name, const nlohmann::json& value, const AnimLoadContext& context);

    std::vector<AnimChannel> channels_;
    std::vector<AnimClip> clips_;
    std::vector<std::string> clipFiles_; // the file each clip came from, for duplicate messages
    std::string defaultClip_;
};

} // namespace bw::platform::detail
