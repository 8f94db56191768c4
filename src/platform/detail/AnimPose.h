#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform::detail {

enum class AnimProperty : std::uint8_t { Position, Rotation, Scale };

/// One animated value of one child: the child's path relative to the animated object ("" is the object
/// itself) and which part of its local transform is driven.
struct AnimChannel {
    std::string path;
    AnimProperty property = AnimProperty::Position;
};

/// The blended result of one evaluation, one value per channel, relative to the rest pose the engine recorded
/// when it bound the channels: a position offset (added), a rotation (applied after the rest rotation) and a
/// scale factor (multiplied component by component).
/// Buffers keep their capacity between evaluations, so a steady frame allocates nothing.
class AnimPose {
public:
    /// Starts an evaluation for these channels: every accumulator empty.
    void reset(const std::vector<AnimChannel>& channels);
    /// Adds a weighted position offset or scale factor.
    void add(std::uint32_t channel, glm::vec3 value, float weight) {
        if (weight <= 0.0f) return;
        values_[channel] += glm::vec4(value * weight, 0.0f);
        weights_[channel] += weight;
    }
    /// Adds a weighted rotation; rotations are averaged on the same hemisphere, then normalised.
    void add(std::uint32_t channel, glm::quat value, float weight) {
        if (weight <= 0.0f) return;
        glm::vec4 v(value.x, value.y, value.z, value.w);
        // q and -q are the same rotation: keep every sample on the accumulator's side so they do not cancel.
        if (glm::dot(values_[channel], v) < 0.0f) v = -v;
        values_[channel] += v * weight;
        weights_[channel] += weight;
    }
    /// Ends the evaluation. With `fillRest`, weight missing from a channel (one that a blended clip does not
    /// drive, or none does) goes to the rest pose, so a state that leaves a child alone puts it back at rest.
    void finish(bool fillRest);

    std::size_t size() const { return weights_.size(); }
    /// Whether the channel has a value after finish (always, with fillRest).
    bool touched(std::uint32_t channel) const { return weights_[channel] > 0.0f; }
    AnimProperty property(std::uint32_t channel) const { return properties_[channel]; }
    glm::vec3 vector(std::uint32_t channel) const { return glm::vec3(values_[channel]); }
    glm::quat rotation(std::uint32_t channel) const {
        const glm::vec4& v = values_[channel];
        return glm::quat(v.w, v.x, v.y, v.z);
    }

private:
    std::vector<glm::vec4> values_; // xyz for vectors; x, y, z, w of a quaternion for rotations
    std::vector<float> weights_;
    std::vector<AnimProperty> properties_;
};

} // namespace bw::platform::detail
