/*
 * Keeps only the clock of an effect: Play records a start time and a new seed, Stop records an
 * early end, and the other methods derive their answers from those two times and the current
 * fields. Changing duration, loop or lifetime during a play therefore shifts its end at once.
 */
#include "platform/ParticleEffect.h"

#include "platform/Reflection.h"
#include "platform/World.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

namespace bw::platform {

void ParticleEffect::awake() {
    if (playOnAwake) Play();
}

void ParticleEffect::Play() {
    playTime_ = world().time().time();
    stopTime_ = -1.0;
    // Each play scatters differently, yet a run replays identically; the game's random sequence is left alone.
    ++plays_;
    // The name's hash sets objects apart and the multiplied play count sets plays apart; the
    // unsigned product simply wraps.
    seed_ = static_cast<std::uint32_t>(std::hash<std::string>{}(gameObject().name())) ^ (plays_ * 2654435761u);
}

void ParticleEffect::Stop() {
    // Before any Play, or after an earlier Stop, this changes nothing, so the first stop time
    // stands.
    if (playTime_ >= 0.0 && stopTime_ < 0.0) stopTime_ = world().time().time();
}

double ParticleEffect::emitEndTime() const {
    if (playTime_ < 0.0) return -1.0;
    const double natural = loop ? std::numeric_limits<double>::infinity() : playTime_ + std::max(0.0f, duration);
    // Play at 10 with duration 2 ends at 12; Stop at 11 gives 11, Stop at 13 still 12.
    return stopTime_ >= 0.0 ? std::min(stopTime_, natural) : natural;
}

bool ParticleEffect::IsPlaying() {
    if (playTime_ < 0.0) return false;
    return world().time().time() < emitEndTime() + static_cast<double>(lifetime);
}

BW_REGISTER_COMPONENT(ParticleEffect) {
    r.field("playOnAwake", &ParticleEffect::playOnAwake);
    r.field("loop", &ParticleEffect::loop);
    r.field("duration", &ParticleEffect::duration);
    r.field("rate", &ParticleEffect::rate);
    r.field("burst", &ParticleEffect::burst);
    r.field("lifetime", &ParticleEffect::lifetime);
    r.field("speed", &ParticleEffect::speed);
    r.field("spread", &ParticleEffect::spread);
    r.field("radius", &ParticleEffect::radius);
    r.field("gravity", &ParticleEffect::gravity);
    r.field("size", &ParticleEffect::size);
    r.field("sizeEnd", &ParticleEffect::sizeEnd);
    r.field("color", &ParticleEffect::color);
    r.field("colorEnd", &ParticleEffect::colorEnd);
    r.field("sprite", &ParticleEffect::sprite);
    r.field("additive", &ParticleEffect::additive);
    r.op("Play", &ParticleEffect::Play);
    r.op("Stop", &ParticleEffect::Stop);
    r.op("IsPlaying", &ParticleEffect::IsPlaying);
}

} // namespace bw::platform
