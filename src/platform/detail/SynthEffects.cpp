/*
 * Builds short sound effects by layering tones into one sample buffer. Each function starts with
 * an empty vector, lets addTone mix in every layer and grow the buffer to the latest end, then
 * calls normalise last. Gains therefore only set the balance between layers, since the final
 * scaling brings the loudest sample to effectPeak.
 */
#include "platform/detail/SynthEffects.h"

#include "platform/detail/SynthTone.h"

namespace bw::platform::detail {
namespace {

// MIDI note numbers used below.
constexpr int noteG4 = 67, noteC5 = 72, noteE5 = 76, noteG5 = 79, noteB5 = 83, noteC6 = 84, noteE6 = 88, noteG6 = 91;

constexpr float effectPeak = 0.8f;

} // namespace

std::vector<float> synthGetSound(int rate) {
    std::vector<float> b;
    addTone(b, rate, {0.0, 0.09, 520.0f, 900.0f, Wave::Sine, 1.0f, 0.003f, 2.0f});
    // An octave above the first layer and shorter, so it brightens only the onset.
    addTone(b, rate, {0.0, 0.06, 1040.0f, 1800.0f, Wave::Triangle, 0.25f, 0.002f, 3.0f});
    normalise(b, effectPeak);
    return b;
}

std::vector<float> synthDropSound(int rate) {
    std::vector<float> b;
    addTone(b, rate, {0.0, 0.12, 720.0f, 300.0f, Wave::Sine, 1.0f, 0.002f, 1.6f});
    // Noise ignores pitch, but addTone still takes the logarithm of toHz / fromHz, so both must be
    // positive.
    addTone(b, rate, {0.0, 0.015, 1.0f, 1.0f, Wave::Noise, 0.2f, 0.001f, 2.0f});
    normalise(b, effectPeak);
    return b;
}

std::vector<float> synthUnlockSound(int rate) {
    std::vector<float> b;
    const int notes[] = {noteC5, noteE5, noteG5, noteC6};
    for (int i = 0; i < 4; ++i) {
        const float hz = noteHz(notes[i]);
        // Notes start 0.075 s apart but last 0.3 s, so they overlap; the last runs from 0.225 to
        // 0.525 s.
        const double at = 0.075 * i;
        addTone(b, rate, {at, 0.3, hz, hz, Wave::Triangle, 1.0f, 0.004f, 2.0f});
        addTone(b, rate, {at, 0.2, 2.0f * hz, 2.0f * hz, Wave::Sine, 0.2f, 0.004f, 3.0f});
    }
    normalise(b, effectPeak);
    return b;
}

std::vector<float> synthUpgradeSound(int rate) {
    std::vector<float> b;
    // Two octaves up, passing 660 Hz at 0.2 s; a decay power below 1 holds the level up until near
    // the end.
    addTone(b, rate, {0.0, 0.4, 330.0f, 1320.0f, Wave::Square, 0.35f, 0.01f, 0.6f});
    addTone(b, rate, {0.0, 0.4, 330.0f, 1320.0f, Wave::Sine, 0.6f, 0.01f, 0.6f});
    const int sparkle[] = {noteE6, noteG6, noteC6 + 12};
    for (int i = 0; i < 3; ++i) {
        const float hz = noteHz(sparkle[i]);
        // The first note enters at 0.32 s, before the sweep ends at 0.4 s; the last ends at 0.76
        // s.
        addTone(b, rate, {0.32 + 0.07 * i, 0.3, hz, hz, Wave::Sine, 0.5f, 0.002f, 2.5f});
    }
    normalise(b, effectPeak);
    return b;
}

std::vector<float> synthWinSound(int rate) {
    std::vector<float> b;
    const int run[] = {noteG4, noteC5, noteE5, noteG5};
    for (int i = 0; i < 4; ++i) {
        const float hz = noteHz(run[i]);
        addTone(b, rate, {0.12 * i, 0.22, hz, hz, Wave::Square, 0.45f, 0.005f, 1.5f});
        addTone(b, rate, {0.12 * i, 0.22, hz, hz, Wave::Triangle, 0.5f, 0.005f, 1.5f});
    }
    const int chord[] = {noteC5, noteE5, noteG5, noteC6};
    for (int note : chord) {
        const float hz = noteHz(note);
        // The chord enters at 0.5 s, while the last run note still sounds until 0.58 s.
        addTone(b, rate, {0.5, 1.0, hz, hz, Wave::Triangle, 0.55f, 0.01f, 1.2f});
        // Slightly sharp of the triangle, so the two beat slowly: about 1.6 times a second at 523
        // Hz.
        addTone(b, rate, {0.5, 1.0, hz * 1.003f, hz * 1.003f, Wave::Sine, 0.3f, 0.02f, 1.2f});
    }
    normalise(b, effectPeak);
    return b;
}

std::vector<float> synthMoneySound(int rate) {
    std::vector<float> b;
    const float low = noteHz(noteB5), high = noteHz(noteE6);
    addTone(b, rate, {0.0, 0.07, low, low, Wave::Square, 0.6f, 0.002f, 0.5f});
    // Starts 0.01 s before the low note ends, leaving no gap between them.
    addTone(b, rate, {0.06, 0.3, high, high, Wave::Square, 0.6f, 0.002f, 2.0f});
    addTone(b, rate, {0.06, 0.3, 2.0f * high, 2.0f * high, Wave::Sine, 0.15f, 0.002f, 3.0f});
    normalise(b, effectPeak);
    return b;
}

} // namespace bw::platform::detail
