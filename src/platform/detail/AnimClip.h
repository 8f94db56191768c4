#pragma once

#include "platform/detail/AnimPose.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform::detail {

enum class AnimInterpolation : std::uint8_t {
    Linear, // straight lines between keys
    Smooth, // cubic through the keys, tangents from the neighbouring keys; flat at the ends of a once clip
};

enum class AnimWrap : std::uint8_t {
    Once,         // plays to the end, leaves the last frame applied and stops
    Loop,         // starts over at the end
    ClampForever, // holds the last frame and keeps playing
};

struct AnimKey {
    float time = 0.0f; // seconds from the clip's start
    glm::vec3 value{0.0f};
    glm::vec3 tangent{0.0f}; // value per second; computed at load for smooth tracks
};

/// Keys of one channel. Values are relative to the rest pose: a position offset, Euler angles in degrees
/// (applied z, then x, then y, like the transform's), or a scale factor. Euler angles interpolate
/// component by component, so a key at 0 and one at 360 make a full turn.
struct AnimTrack {
    std::uint32_t channel = 0; // index into the owning clip set's channel table
    AnimProperty property = AnimProperty::Position;
    AnimInterpolation interpolation = AnimInterpolation::Linear;
    std::vector<AnimKey> keys; // at least one, times strictly increasing
    // Filled by AnimClip::prepare, so that sampling skips what never changes.
    bool constant = false;     // every key holds the same value
    std::uint8_t usedAxes = 7; // rotation: bit i set when some key turns about axis i (x, y, z)
    glm::quat constantRotation{1.0f, 0.0f, 0.0f, 0.0f};

    /// The value at `time` seconds into the clip; before the first key or after the last it holds.
    glm::vec3 evaluate(float time) const;
    /// The rotation at `time`, for rotation tracks.
    glm::quat evaluateRotation(float time) const;
};

/// A named call made when playback passes `time`; the engine sends it to the animated object's components.
struct AnimEvent {
    float time = 0.0f;
    std::string function;
};

/// A procedural keyframed clip: tracks of child transforms by relative path, plus timed events.
/// Immutable once loaded; shared by every player of its clip set.
class AnimClip {
public:
    std::string name;
    float length = 0.0f; // seconds
    AnimWrap wrap = AnimWrap::Once;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events; // sorted by time, each within [0, length]

    bool loops() const { return wrap == AnimWrap::Loop; }
    /// Clip time for a playback time counted from the clip's start: wrapped for a loop, held at the ends
    /// otherwise. Playback times are doubles so that hours of looping keep frame precision.
    float localTime(double playbackTime) const;
    /// Adds every track's value at clip time `time` to `pose` with `weight`.
    void sample(float time, float weight, AnimPose& pose) const;
    /// Appends the events passed while playback moves from `from` to `to` (playback seconds counted from the
    /// clip's start, from <= to): those in (from, to], and one exactly at `from` when `includeFrom` (the first
    /// step after the clip started). A looping clip fires its events again in every cycle crossed.
    void collectEvents(double from, double to, bool includeFrom, std::vector<const AnimEvent*>& out) const;
    /// Fills the tangents of smooth tracks; called once the keys are in place.
    void prepare();
};

/// The rotation for Euler angles in degrees, z first, then x, then y (the transform's convention).
/// `axes` (bit 0 x, 1 y, 2 z) may name the only angles that are not zero, to skip the others.
glm::quat animEulerToQuat(glm::vec3 degrees, std::uint8_t axes = 7);

} // namespace bw::platform::detail
