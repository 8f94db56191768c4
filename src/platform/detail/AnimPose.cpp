/*
 * Opens and closes a weighted average per channel: reset() sizes three parallel arrays, the add()
 * calls sum value times weight, and finish() turns the sums into final values with weight 1.
 */
#include "platform/detail/AnimPose.h"

namespace bw::platform::detail {

void AnimPose::reset(const std::vector<AnimChannel>& channels) {
    values_.assign(channels.size(), glm::vec4(0.0f));
    weights_.assign(channels.size(), 0.0f);
    properties_.resize(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) properties_[i] = channels[i].property;
}

void AnimPose::finish(bool fillRest) {
    for (std::size_t i = 0; i < weights_.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(i);
        float w = weights_[i];
        // An offset of 2 at weight 0.25 has the sum 0.5: with the rest filled in, the result is
        // 0.5; without it, the division by 0.25 gives back 2.
        if (fillRest && w < 1.0f) {
            const float rest = 1.0f - w;
            if (properties_[i] == AnimProperty::Rotation) {
                add(c, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), rest);
            } else if (properties_[i] == AnimProperty::Scale) {
                add(c, glm::vec3(1.0f), rest);
            } else {
                weights_[i] += rest; // a zero offset adds nothing but weight
            }
            w = weights_[i];
        }
        if (w <= 0.0f) continue;
        if (properties_[i] == AnimProperty::Rotation) {
            const float len = glm::length(values_[i]);
            // Opposing rotations can sum to nearly zero, which has no direction to normalise;
            // identity is used, stored with w last.
            values_[i] = len > 1e-12f ? values_[i] / len : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
        } else {
            values_[i] /= w;
        }
        // Weights above 1 only appear from rounding; keep touched() meaningful.
        weights_[i] = 1.0f;
    }
}

} // namespace bw::platform::detail
