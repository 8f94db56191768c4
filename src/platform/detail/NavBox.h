#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>

namespace bw::platform::detail {

/// An oriented box in world space: the shape navigation is built from (floors and static obstacles).
/// A floor plane is a box with a zero half height.
struct NavBox {
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

    /// The eight corners; bit 0 of the index picks +x, bit 1 +y, bit 2 +z (box axes).
    std::array<glm::vec3, 8> corners() const {
        std::array<glm::vec3, 8> out{};
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 sign{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
            out[i] = center + rotation * (sign * halfExtents);
        }
        return out;
    }

    /// World-axis bounds of the corners.
    void bounds(glm::vec3& lo, glm::vec3& hi) const {
        const auto c = corners();
        lo = hi = c[0];
        for (const glm::vec3& p : c) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
};

} // namespace bw::platform::detail
