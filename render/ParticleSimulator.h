#pragma once

#include "render/ImageRef.h"
#include "render/RenderList.h"

#include <glm/glm.hpp>

namespace bw::platform {
class ParticleEffect;
}

namespace bw::render {

// Works out an effect's live particles from its play time alone: particle i's birth time, direction
// and speed come from a hash of (seed, i), its position from the ballistic formula. Nothing is stored
// between frames, so effects cost nothing while idle and replay exactly.
class ParticleSimulator final {
public:
    static constexpr int maxParticlesPerEffect = 400;

    /// Appends the particles alive at scaled time `now` for an effect whose object has `world` as its
    /// matrix; `image` is the resolved sprite. Returns how many were added.
    static int append(const platform::ParticleEffect& effect, const glm::mat4& world, double now, ImageRef image,
                      std::vector<Particle>& out);
};

} // namespace bw::render
