#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

namespace bw::platform {

/// The three haptic patterns the game plays.
enum class HapticPreset { Selection, Success, LightImpact };

/// A gamepad rumble: motor strengths in [0, 1] and a length.
struct Rumble {
    float lowFrequency = 0.0f;  // the heavy motor
    float highFrequency = 0.0f; // the light motor
    std::uint32_t durationMs = 0;
};

/// The haptics service: plays presets while switched on. Desktop machines have no vibration motor, so a
/// played preset is counted (tests and the control channel read the counts) and handed to an optional
/// rumble callback, through which the windowed app shakes a connected gamepad.
class Haptics {
public:
    using RumbleCallback = std::function<void(HapticPreset, const Rumble&)>;

    /// Plays `preset`: counts it and rumbles. Does nothing at all while switched off.
    void play(HapticPreset preset);

    /// The global switch; while off every preset is silent everywhere.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }

    /// How many times `preset` has played since the start (or the last `resetCounts`).
    int playedCount(HapticPreset preset) const { return counts_[static_cast<std::size_t>(preset)]; }
    void resetCounts() { counts_ = {}; }

    /// Called for every preset that plays; empty to stop rumbling (no gamepad).
    void setRumbleCallback(RumbleCallback callback) { rumble_ = std::move(callback); }

    /// The rumble that stands for `preset` on a gamepad.
    static Rumble rumbleFor(HapticPreset preset);

private:
    bool enabled_ = true;
    std::array<int, 3> counts_{};
    RumbleCallback rumble_;
};

} // namespace bw::platform
