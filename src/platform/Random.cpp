/*
 * Turns 64-bit draws from one engine into bounded integers, floats and points, so the order of
 * calls decides what each one gets.
 */
#include "platform/Random.h"

namespace bw::platform {

int Random::range(int a, int b) {
    // An empty range returns without a draw, leaving the sequence where it was.
    if (b <= a) return a;
    // Widened before subtracting because b - a can overflow an int: from -2147483648 to 2147483647
    // the span is 4294967295.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(a + static_cast<std::int64_t>(engine_() % span));
}

float Random::value() {
    // 24 random bits mapped onto [0, 1], both ends included.
    return static_cast<float>(engine_() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float a, float b) {
    return a + (b - a) * value();
}

glm::vec3 Random::insideUnitSphere() {
    // Points outside are redrawn, not scaled in, which keeps the spread even but makes the number
    // of draws vary.
    while (true) {
        const glm::vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec2 Random::insideUnitCircle() {
    while (true) {
        const glm::vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

} // namespace bw::platform
