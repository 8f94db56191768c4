#include "platform/detail/SynthMusic.h"

#include "platform/detail/SynthTone.h"

#include <cmath>
#include <cstddef>

namespace bw::platform::detail {
namespace {

constexpr double beatSeconds = 0.5; // 120 beats per minute
constexpr double barSeconds = 4.0 * beatSeconds;
constexpr int bars = 8;
constexpr int rest = -1;

// Chord roots (MIDI) and triads per bar: C G Am F | C G F G.
struct Chord {
    int root;
    int third;
    int fifth;
};
constexpr Chord progression[bars] = {{60, 64, 67}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60},
                                     {60, 64, 67}, {55, 59, 62}, {53, 57, 60}, {55, 59, 62}};

// The tune, in eighth notes, from the C major pentatonic so that it never clashes with the chords.
constexpr int melody[bars][8] = {
    {76, rest, 79, 76, 74, rest, 72, rest}, {74, rest, 79, rest, 74, 72, 69, rest},
    {72, rest, 76, 72, 69, rest, 67, rest}, {69, 72, rest, 74, 72, rest, rest, rest},
    {76, 79, 81, 79, 76, rest, 74, 76},     {79, rest, 74, rest, 79, 81, 79, rest},
    {81, rest, 79, 76, 74, rest, 72, 74},   {74, rest, 76, rest, 79, rest, rest, rest},
};

} // namespace

std::vector<float> synthMusicLoop(int rate) {
    std::vector<float> b(static_cast<std::size_t>(std::llround(musicLoopSeconds * rate)), 0.0f);
    constexpr bool wrap = true;
    for (int bar = 0; bar < bars; ++bar) {
        const double t0 = bar * barSeconds;
        const Chord& c = progression[bar];

        // Bass on beats 1 and 3, an octave below the chord root, with a little fifth on the "and" of 4.
        const float bass = noteHz(c.root - 24);
        addTone(b, rate, {t0, 0.45, bass, bass, Wave::Triangle, 0.9f, 0.006f, 1.2f}, wrap);
        addTone(b, rate, {t0 + 2 * beatSeconds, 0.45, bass, bass, Wave::Triangle, 0.9f, 0.006f, 1.2f}, wrap);
        const float fifth = noteHz(c.fifth - 24);
        addTone(b, rate, {t0 + 3.5 * beatSeconds, 0.22, fifth, fifth, Wave::Triangle, 0.6f, 0.006f, 1.5f}, wrap);

        // Soft plucked chords on the off-beats.
        for (int beat = 0; beat < 4; ++beat) {
            const double at = t0 + (beat + 0.5) * beatSeconds;
            for (int note : {c.root, c.third, c.fifth}) {
                const float hz = noteHz(note);
                addTone(b, rate, {at, 0.28, hz, hz, Wave::Sine, 0.16f, 0.004f, 2.5f}, wrap);
            }
        }

        // The tune: a bell-like triangle with a quiet octave on top.
        for (int step = 0; step < 8; ++step) {
            const int note = melody[bar][step];
            if (note == rest) continue;
            const float hz = noteHz(note);
            const double at = t0 + step * 0.5 * beatSeconds;
            addTone(b, rate, {at, 0.4, hz, hz, Wave::Triangle, 0.38f, 0.005f, 2.2f}, wrap);
            addTone(b, rate, {at, 0.25, 2.0f * hz, 2.0f * hz, Wave::Sine, 0.08f, 0.003f, 3.0f}, wrap);
        }

        // A light shaker on every eighth, accented on the off-beats.
        for (int step = 0; step < 8; ++step) {
            const double at = t0 + step * 0.5 * beatSeconds;
            addTone(b, rate, {at, 0.035, 1.0f, 1.0f, Wave::Noise, step % 2 == 1 ? 0.07f : 0.04f, 0.001f, 3.0f}, wrap);
        }
    }
    normalise(b, 0.6f);
    return b;
}

} // namespace bw::platform::detail
