#include "platform/detail/SynthTone.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace bw::platform::detail {
namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// A square from its odd harmonics 1, 3, 5, 7 at 1/n (the body of a square without its aliasing top end),
// each harmonic a power of the unit phasor (re, im) = (cos x, sin x).
double squareFromPhasor(double re, double im) {
    const double re2 = re * re - im * im, im2 = 2.0 * re * im;
    const double re3 = re2 * re - im2 * im, im3 = re2 * im + im2 * re;
    const double re5 = re3 * re2 - im3 * im2, im5 = re3 * im2 + im3 * re2;
    const double im7 = re5 * im2 + im5 * re2;
    return (im + im3 / 3.0 + im5 / 5.0 + im7 / 7.0) * (4.0 / std::numbers::pi) * 0.8;
}

// Triangle and noise, from a phase in [0, 1).
float oscillator(Wave wave, double phase, std::uint32_t& noise) {
    switch (wave) {
    case Wave::Triangle: {
        return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
    }
    case Wave::Sine:
    case Wave::Square:
        break; // made from the phasor in addTone
    case Wave::Noise:
        // A small LCG: the same noise on every run, no dependence on the world's generator.
        noise = noise * 1664525u + 1013904223u;
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    return 0.0f;
}

} // namespace

void addTone(std::vector<float>& buffer, int rate, const Tone& tone, bool wrap) {
    if (rate <= 0 || tone.durationSeconds <= 0.0) return;
    const auto first = static_cast<std::size_t>(std::llround(tone.startSeconds * rate));
    const auto count = static_cast<std::size_t>(std::llround(tone.durationSeconds * rate));
    if (!wrap && buffer.size() < first + count) buffer.resize(first + count, 0.0f);
    if (wrap && buffer.empty()) return;

    const double sweep = std::log(static_cast<double>(tone.toHz) / tone.fromHz);
    const double attack = std::max(1e-4, static_cast<double>(tone.attackSeconds));
    const auto envelope = [&](std::size_t i) {
        const double t = static_cast<double>(i) / rate;
        const double u = std::min(1.0, t / tone.durationSeconds);
        return std::min(1.0, t / attack) * std::pow(1.0 - u, static_cast<double>(tone.decayPower));
    };
    std::uint32_t noise = 0x9e3779b9u ^ static_cast<std::uint32_t>(first);
    double phase = 0.0;
    // Sines are a rotating unit vector: one complex multiply per sample instead of sin calls.
    double re = 1.0, im = 0.0;

    // Pitch and envelope change slowly, so they are computed once per block and the envelope is
    // interpolated within it; a whole game's worth of sounds then synthesises in a few milliseconds.
    std::size_t at = wrap ? first % buffer.size() : first;
    constexpr std::size_t block = 64;
    for (std::size_t b = 0; b < count; b += block) {
        const std::size_t n = std::min(block, count - b);
        const double mid = (static_cast<double>(b) + 0.5 * static_cast<double>(n)) / rate / tone.durationSeconds;
        const double step = tone.fromHz * std::exp(sweep * mid) / rate;
        const double env0 = envelope(b);
        const double envStep = (envelope(b + n) - env0) / static_cast<double>(n);
        const double rotRe = std::cos(twoPi * step), rotIm = std::sin(twoPi * step);
        for (std::size_t i = 0; i < n; ++i) {
            float s;
            if (tone.wave == Wave::Sine || tone.wave == Wave::Square) {
                s = static_cast<float>(tone.wave == Wave::Sine ? im : squareFromPhasor(re, im));
                const double nextRe = re * rotRe - im * rotIm;
                im = re * rotIm + im * rotRe;
                re = nextRe;
            } else {
                s = oscillator(tone.wave, phase, noise);
                phase += step;
                if (phase >= 1.0) phase -= 1.0;
            }
            s *= static_cast<float>(env0 + envStep * static_cast<double>(i)) * tone.gain;
            buffer[at] += s;
            if (++at == buffer.size()) at = 0; // only reached when wrapping: otherwise the buffer is long enough
        }
        const double norm = 1.0 / std::sqrt(re * re + im * im);
        re *= norm;
        im *= norm;
    }
}

float noteHz(int midiNote) {
    return 440.0f * std::pow(2.0f, static_cast<float>(midiNote - 69) / 12.0f);
}

void normalise(std::vector<float>& buffer, float peak) {
    float loudest = 0.0f;
    for (float s : buffer) loudest = std::max(loudest, std::fabs(s));
    if (loudest <= 0.0f) return;
    const float k = peak / loudest;
    for (float& s : buffer) s *= k;
}

} // namespace bw::platform::detail
