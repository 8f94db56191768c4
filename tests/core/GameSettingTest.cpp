/*
 * Tests the sound and vibration switches: how the stored values reach the haptics service and the
 * button pictures, and what a toggle changes. A stored 1 means off. DataManager holds the switches
 * while the game runs and GameSetting toggles them, so the cases create the save data object
 * before the settings panel and then step one frame to start both. Haptics are judged by the count
 * of effects that were really played.
 */
#include "core/GameSetting.h"

#include "CoreFixture.h"
#include "core/DataManager.h"
#include "platform/Haptics.h"
#include "platform/UiImage.h"
#include "platform/World.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using platform::HapticPreset;

class GameSettingTest : public CoreFixture {
protected:
    // The haptics service is replaced by one owned by the fixture, so that its counts can be read
    // and start at zero in each case.
    void SetUp() override {
        CoreFixture::SetUp();
        world().services().haptics = &haptics_;
    }
    GameSetting& launch() {
        // The save data comes first because the panel works on DataManager::instance.
        world().createObject("DataManager").addComponent<DataManager>();
        GameSetting& settings = world().createObject("SettingPanel").addComponent<GameSetting>();
        stepFrames(1);
        return settings;
    }
    int selections() const { return haptics_.playedCount(HapticPreset::Selection); }

    platform::Haptics haptics_;
};

TEST_F(GameSettingTest, StoredVibrationOffSilencesHapticsEverywhereUntilToggled) {
    prefs_.setInt("Vibration", 1);
    GameSetting& settings = launch();
    haptics_.play(HapticPreset::Selection); // as a money pile or a buy zone would
    EXPECT_EQ(selections(), 0);

    // One toggle has to change three places together: the stored key, the field in the save data
    // and the haptics service. If one were left out, the setting would differ between now and the
    // next start.
    settings.VibrationBtnToggle();
    EXPECT_EQ(prefs_.getInt("Vibration", -1), 0);
    EXPECT_FALSE(DataManager::instance->m_isVibrationOff);
    haptics_.play(HapticPreset::Selection);
    EXPECT_EQ(selections(), 1);

    settings.VibrationBtnToggle();
    EXPECT_EQ(prefs_.getInt("Vibration", -1), 1);
    // A second preset is used here to show that the switch silences more than the selection
    // effect.
    haptics_.play(HapticPreset::Success);
    EXPECT_EQ(haptics_.playedCount(HapticPreset::Success), 0);
}

// The boot scene has no settings panel: the save data applies the stored switch when it wakes.
TEST_F(GameSettingTest, StoredVibrationOffHoldsFromBootBeforeAnySettingsPanel) {
    prefs_.setInt("Vibration", 1);
    world().createObject("DataManager").addComponent<DataManager>();
    stepFrames(1);
    haptics_.play(HapticPreset::Selection);
    EXPECT_EQ(selections(), 0);
}

TEST_F(GameSettingTest, StoredVibrationOnLeavesHapticsAlone) {
    // No key is stored here, so this also covers the first launch, where vibration is on by
    // default.
    launch();
    haptics_.play(HapticPreset::Selection);
    EXPECT_EQ(selections(), 1);
}

TEST_F(GameSettingTest, ButtonsShowTheStateTheyAreIn) {
    prefs_.setInt("Sound", 1);
    const auto button = [&](const char* name) -> platform::UiImage& {
        auto& image = world().createObject(name).addComponent<platform::UiImage>();
        // A marker picture that differs from the four state pictures, so an untouched button can
        // be recognised.
        image.sprite = "scene-given";
        return image;
    };
    const auto sprite = [](const platform::UiImage& image) { return image.sprite; };
    platform::UiImage& sound = button("SoundButton");
    platform::UiImage& vibration = button("VibrationButton");
    world().createObject("DataManager").addComponent<DataManager>();
    GameSetting& settings = world().createObject("SettingPanel").addComponent<GameSetting>();
    // The references and pictures are set before the first frame, because the panel updates its
    // buttons when it starts.
    settings.SoundButton = &sound.gameObject();
    settings.VibrationButton = &vibration.gameObject();
    settings.SoundOnSprite = "sound-on";
    settings.SoundOffSprite = "sound-off";
    settings.VibrationOnSprite = "vibration-on";
    settings.VibrationOffSprite = "vibration-off";
    stepFrames(1);
    // A switch that is off needs its picture replaced at the start, since the scene draws the
    // button in its on state.
    EXPECT_EQ(sprite(sound), "sound-off");
    EXPECT_EQ(sprite(vibration), "scene-given"); // vibration is on: the scene's picture stays

    // The pictures change within the call, without another frame. Sound goes from off to on and
    // vibration from on to off, so both directions are covered.
    settings.SoundBtnToggle();
    settings.VibrationBtnToggle();
    EXPECT_EQ(sprite(sound), "sound-on");
    EXPECT_EQ(sprite(vibration), "vibration-off");
}

} // namespace
} // namespace bw::test
