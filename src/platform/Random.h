#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <random>

namespace bw::platform {

/// The world's one seeded generator, so that runs with the same seed and inputs repeat exactly.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
    void seed(std::uint64_t s) { engine_.seed(s); }

    /// An integer in [a, b); a when b <= a.
    int range(int a, int b);
    /// A float in [a, b].
    float range(float a, float b);
    /// A float in [0, 1].
    float value();
    glm::vec3 insideUnitSphere();
    glm::vec2 insideUnitCircle();

private:
    std::mt19937_64 engine_;
};

} // namespace bw::platform
