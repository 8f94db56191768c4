#pragma once

#include "platform/Component.h"

#include <glm/glm.hpp>

#include <string>

namespace bw::platform {

/// A particle burst or stream at the object (dust, sparkles, money blasts). Plain data plus the play
/// state: the renderer works every particle out from the play time, so nothing is simulated per frame
/// and a run replays identically. Particles follow the object while they live; times are scaled seconds.
class ParticleEffect final : public Component {
public:
    bool playOnAwake = false;
    bool loop = false;
    float duration = 1.0f;   ///< seconds of emission after Play (a looping effect emits until Stop)
    float rate = 0.0f;       ///< particles per second while emitting
    std::int32_t burst = 20; ///< particles emitted at once on Play
    float lifetime = 1.0f;   ///< seconds each particle lives
    float speed = 3.0f;      ///< world units per second at emission
    float spread = 45.0f;    ///< degrees from the object's up; 180 emits in every direction
    float radius = 0.0f;     ///< particles start within this distance of the object
    float gravity = -6.0f;   ///< vertical acceleration, world units per second squared
    float size = 0.3f;       ///< world units at birth
    float sizeEnd = 0.0f;    ///< and at death
    glm::vec4 color{1.0f};
    glm::vec4 colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
    std::string sprite = "softcircle";
    bool additive = false;

    void Play();
    /// Stops emitting; live particles finish their lives.
    void Stop();
    /// True from Play until the last particle has died (always while a looping effect emits).
    bool IsPlaying();

    void awake() override;
    /// Scaled time of the last Play; negative before the first.
    double playTime() const { return playTime_; }
    /// Scaled time emission ends (Stop, or Play + duration).
    double emitEndTime() const;
    std::uint32_t seed() const { return seed_; }

private:
    double playTime_ = -1.0;
    double stopTime_ = -1.0;
    std::uint32_t seed_ = 0;
    std::uint32_t plays_ = 0;
};

} // namespace bw::platform
