#include "platform/detail/AnimClip.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace bw::platform::detail {

namespace {

// Clips shorter than this are poses: they have no duration to wrap or to pass events through.
constexpr float poseLengthSeconds = 1e-5f;

// Index of the last key at or before `time` (0 when time is before the first key).
std::size_t segmentStart(const std::vector<AnimKey>& keys, float time) {
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimKey& k) { return t < k.time; });
    if (it == keys.begin()) return 0;
    return static_cast<std::size_t>(it - keys.begin()) - 1;
}

} // namespace

glm::quat animEulerToQuat(glm::vec3 degrees, std::uint8_t axes) {
    // Most tracks turn about one or two axes: the half-angle sines of the others are not worth computing.
    const glm::vec3 h = glm::radians(degrees) * 0.5f;
    glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
    if (axes & 1u) q = glm::quat(std::cos(h.x), std::sin(h.x), 0.0f, 0.0f);
    if (axes & 4u) q = q * glm::quat(std::cos(h.z), 0.0f, 0.0f, std::sin(h.z));
    if (axes & 2u) q = glm::quat(std::cos(h.y), 0.0f, std::sin(h.y), 0.0f) * q;
    return q;
}

glm::vec3 AnimTrack::evaluate(float time) const {
    if (keys.size() == 1 || time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    const std::size_t i = segmentStart(keys, time);
    const AnimKey& a = keys[i];
    const AnimKey& b = keys[i + 1];
    const float span = b.time - a.time;
    const float u = (time - a.time) / span;
    if (interpolation == AnimInterpolation::Linear) return a.value + (b.value - a.value) * u;
    // Cubic Hermite segment; tangents are per second, so they scale with the segment's length.
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = -2.0f * u3 + 3.0f * u2;
    const float h11 = u3 - u2;
    return h00 * a.value + h10 * span * a.tangent + h01 * b.value + h11 * span * b.tangent;
}

glm::quat AnimTrack::evaluateRotation(float time) const {
    if (constant) return constantRotation;
    return animEulerToQuat(evaluate(time), usedAxes);
}

float AnimClip::localTime(double playbackTime) const {
    if (length <= poseLengthSeconds) return 0.0f;
    if (wrap == AnimWrap::Loop) {
        double t = std::fmod(playbackTime, static_cast<double>(length));
        if (t < 0.0) t += length;
        return std::min(static_cast<float>(t), length);
    }
    return static_cast<float>(std::clamp(playbackTime, 0.0, static_cast<double>(length)));
}

void AnimClip::sample(float time, float weight, AnimPose& pose) const {
    if (weight <= 0.0f) return;
    for (const AnimTrack& track : tracks) {
        if (track.property == AnimProperty::Rotation) {
            pose.add(track.channel, track.evaluateRotation(time), weight);
        } else {
            pose.add(track.channel, track.constant ? track.keys.front().value : track.evaluate(time), weight);
        }
    }
}

void AnimClip::collectEvents(double from, double to, bool includeFrom, std::vector<const AnimEvent*>& out) const {
    if (events.empty() || to < from) return;
    const auto passes = [&](double at) { return (at > from || (includeFrom && at == from)) && at <= to; };
    if (wrap != AnimWrap::Loop || length <= poseLengthSeconds) {
        for (const AnimEvent& e : events)
            if (passes(e.time)) out.push_back(&e);
        return;
    }
    // Cycle c spans [c * length, (c + 1) * length); its events sit at c * length + e.time.
    const double first = std::max(0.0, std::floor(from / length));
    const double last = std::floor(to / length);
    for (double cycle = first; cycle <= last; cycle += 1.0) {
        for (const AnimEvent& e : events) {
            const double at = cycle * length + e.time;
            if (passes(at)) out.push_back(&e);
        }
    }
}

void AnimClip::prepare() {
    std::sort(events.begin(), events.end(), [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    for (AnimTrack& track : tracks) {
        std::vector<AnimKey>& k = track.keys;
        track.constant = true;
        track.usedAxes = 0;
        for (const AnimKey& key : k) {
            track.constant = track.constant && key.value == k.front().value;
            for (int axis = 0; axis < 3; ++axis)
                if (key.value[axis] != 0.0f) track.usedAxes |= static_cast<std::uint8_t>(1u << axis);
        }
        track.constantRotation = animEulerToQuat(k.front().value);
        for (AnimKey& key : k) key.tangent = glm::vec3(0.0f);
        if (track.interpolation != AnimInterpolation::Smooth || k.size() < 2) continue;
        const std::size_t n = k.size();
        for (std::size_t i = 1; i + 1 < n; ++i)
            k[i].tangent = (k[i + 1].value - k[i - 1].value) / (k[i + 1].time - k[i - 1].time);
        // A loop whose ends meet (same value at 0 and at the clip's length) runs through the seam without a
        // kink: both end tangents look across it. Otherwise the ends ease in and out.
        const bool seamless = loops() && n >= 3 && k.front().time <= 0.0f && k.back().time >= length &&
                              glm::all(glm::lessThan(glm::abs(k.front().value - k.back().value), glm::vec3(1e-5f)));
        if (seamless) {
            const glm::vec3 t =
                (k[1].value - k[n - 2].value) / ((k[1].time - k[0].time) + (k[n - 1].time - k[n - 2].time));
            k.front().tangent = t;
            k.back().tangent = t;
        }
    }
}

} // namespace bw::platform::detail
