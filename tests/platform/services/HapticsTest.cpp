/*
 * Checks that play() counts a preset and passes it to the rumble callback before returning, in
 * call order. Counts are kept per preset and grow even with no callback set. Switching haptics off
 * stops both the counting and the rumbling until they are switched on again.
 */
#include "platform/Haptics.h"

#include <gtest/gtest.h>

#include <vector>

using bw::platform::HapticPreset;
using bw::platform::Haptics;
using bw::platform::Rumble;

TEST(Haptics, CountsEachPresetAndRumblesThroughTheCallback) {
    Haptics haptics;
    std::vector<HapticPreset> rumbled;
    haptics.setRumbleCallback([&](HapticPreset p, const Rumble& r) {
        EXPECT_GT(r.durationMs, 0u);
        rumbled.push_back(p);
    });
    haptics.play(HapticPreset::Selection);
    haptics.play(HapticPreset::Success);
    haptics.play(HapticPreset::Selection);
    EXPECT_EQ(haptics.playedCount(HapticPreset::Selection), 2);
    EXPECT_EQ(haptics.playedCount(HapticPreset::Success), 1);
    EXPECT_EQ(haptics.playedCount(HapticPreset::LightImpact), 0);
    EXPECT_EQ(rumbled,
              (std::vector<HapticPreset>{HapticPreset::Selection, HapticPreset::Success, HapticPreset::Selection}));

    // Without a gamepad there is no callback; presets still count.
    haptics.setRumbleCallback(nullptr);
    haptics.play(HapticPreset::LightImpact);
    EXPECT_EQ(haptics.playedCount(HapticPreset::LightImpact), 1);
}

TEST(Haptics, SwitchedOffPlaysAndCountsNothing) {
    Haptics haptics;
    int rumbles = 0;
    // The callback is in place before the switch-off, so zero rumbles can only come from the
    // switch.
    haptics.setRumbleCallback([&](HapticPreset, const Rumble&) { ++rumbles; });
    haptics.setEnabled(false);
    for (HapticPreset p : {HapticPreset::Selection, HapticPreset::Success, HapticPreset::LightImpact}) haptics.play(p);
    EXPECT_EQ(haptics.playedCount(HapticPreset::Selection), 0);
    EXPECT_EQ(haptics.playedCount(HapticPreset::Success), 0);
    EXPECT_EQ(haptics.playedCount(HapticPreset::LightImpact), 0);
    EXPECT_EQ(rumbles, 0);

    // Presets played while off are not made up for later: Success ends at 1, not 2, and rumbles at
    // 1, not 4.
    haptics.setEnabled(true);
    haptics.play(HapticPreset::Success);
    EXPECT_EQ(haptics.playedCount(HapticPreset::Success), 1);
    EXPECT_EQ(rumbles, 1);
}
