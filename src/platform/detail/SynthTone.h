#pragma once

#include <vector>

namespace bw::platform::detail {

/// Oscillator shapes. Square is built from its first odd harmonics so high notes do not alias into hiss.
enum class Wave { Sine, Triangle, Square, Noise };

/// One synthesised note: a pitch sweep under an envelope that rises over the attack and then falls as
/// (1 - t / duration)^decayPower to silence at the end.
struct Tone {
    double startSeconds = 0.0;
    double durationSeconds = 0.1;
    float fromHz = 440.0f; // the pitch sweeps exponentially from here...
    float toHz = 440.0f;   // ...to here over the duration
    Wave wave = Wave::Sine;
    float gain = 1.0f;
    float attackSeconds = 0.005f;
    float decayPower = 2.0f;
};

/// Adds `tone` into `buffer` (mono samples at `rate`). Samples past the end grow the buffer, or with `wrap` fold
/// back to the start, which is how a loop's last notes ring on into its first beat without a click at the seam.
void addTone(std::vector<float>& buffer, int rate, const Tone& tone, bool wrap = false);

/// Frequency of a MIDI note number (69 is A4 at 440 Hz).
float noteHz(int midiNote);

/// Scales `buffer` so that its loudest sample is `peak`; a silent buffer stays silent.
void normalise(std::vector<float>& buffer, float peak);

} // namespace bw::platform::detail
