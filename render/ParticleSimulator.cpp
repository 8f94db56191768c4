/*
 * Evaluates an effect at one moment. append works out the emission window and the cone's axes
 * once, then runs the same emit step for the initial burst and for the steady stream. emit turns
 * an index and a birth time into a particle and skips those no longer alive. An index must stand
 * for the same particle on every call, or particles would jump between frames.
 */
#include "render/ParticleSimulator.h"

#include "platform/ParticleEffect.h"

#include <algorithm>
#include <cmath>

namespace bw::render {

namespace {

// Three well-mixed floats in [0, 1) per (seed, index).
glm::vec3 hash3(std::uint32_t seed, std::uint32_t i) {
    auto mix = [](std::uint32_t x) {
        x ^= x >> 16;
        x *= 0x7feb352dU;
        x ^= x >> 15;
        x *= 0x846ca68bU;
        x ^= x >> 16;
        return x;
    };
    const std::uint32_t a = mix(seed ^ (i * 0x9E3779B9U)), b = mix(a + 0x632BE5ABU), c = mix(b + 0x85157AF5U);
    constexpr float inv = 1.0f / 4294967296.0f;
    return {static_cast<float>(a) * inv, static_cast<float>(b) * inv, static_cast<float>(c) * inv};
}

} // namespace

int ParticleSimulator::append(const platform::ParticleEffect& e, const glm::mat4& world, double now, ImageRef image,
                              std::vector<Particle>& out) {
    const double start = e.playTime();
    if (start < 0.0 || now < start) return 0;
    const float lifetime = std::max(1e-3f, e.lifetime);
    const double emitEnd = std::min(e.emitEndTime(), now);
    // Column 3 is the object's position and column 1 its local y axis. Normalising drops the
    // scale, and an axis scaled to zero falls back to world up.
    const glm::vec3 origin(world[3]);
    const glm::vec3 up =
        glm::length(glm::vec3(world[1])) > 1e-6f ? glm::normalize(glm::vec3(world[1])) : glm::vec3(0, 1, 0);
    // Any two axes perpendicular to up span the cone's base.
    const glm::vec3 side =
        std::abs(up.y) < 0.9f ? glm::normalize(glm::cross(up, glm::vec3(0, 1, 0))) : glm::vec3(1, 0, 0);
    const glm::vec3 side2 = glm::cross(up, side);
    const float spread = glm::radians(std::clamp(e.spread, 0.0f, 180.0f));
    int added = 0;

    auto emit = [&](std::uint32_t index, double birth) {
        const float age = static_cast<float>(now - birth);
        if (age < 0.0f || age >= lifetime || added >= maxParticlesPerEffect) return;
        const glm::vec3 h = hash3(e.seed(), index);
        // Uniform over the spherical cap of half-angle `spread` around up.
        const float cosTheta = 1.0f - h.x * (1.0f - std::cos(spread));
        const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        const float phi = h.y * 6.2831853f;
        const glm::vec3 dir = up * cosTheta + (side * std::cos(phi) + side2 * std::sin(phi)) * sinTheta;
        // The square root spreads births evenly over the disc, whose area grows with the square of
        // the radius.
        const glm::vec3 offset = (side * std::cos(phi) + side2 * std::sin(phi)) * (e.radius * std::sqrt(h.z));
        const float speed = e.speed * (0.6f + 0.4f * h.z);
        const float t = age / lifetime;
        Particle p;
        p.position = origin + offset + dir * speed * age + glm::vec3(0.0f, 0.5f * e.gravity * age * age, 0.0f);
        p.size = glm::mix(e.size, e.sizeEnd, t) * (0.75f + 0.5f * h.x);
        p.rotation = h.y * 6.2831853f + age * (h.z - 0.5f) * 4.0f;
        p.color = glm::mix(e.color, e.colorEnd, t);
        p.image = image;
        p.additive = e.additive;
        out.push_back(p);
        ++added;
    };

    // The burst takes indices 0 to burst - 1 and the stream continues after them, so the two do
    // not share hash values.
    for (std::int32_t i = 0; i < e.burst; ++i) emit(static_cast<std::uint32_t>(i), start);
    if (e.rate > 0.0f) {
        // Only the particles born within the last lifetime can still be alive.
        const double first = std::max(0.0, std::ceil((now - lifetime - start) * e.rate));
        // At rate 10 and lifetime 2, five seconds after the start, j runs from 30 to 50. Particle
        // 30 is exactly 2 seconds old and emit rejects it, which leaves 20.
        const double last = std::floor((emitEnd - start) * e.rate);
        for (double j = first; j <= last && added < maxParticlesPerEffect; j += 1.0) {
            emit(static_cast<std::uint32_t>(e.burst) + static_cast<std::uint32_t>(j), start + j / e.rate);
        }
    }
    return added;
}

} // namespace bw::render
