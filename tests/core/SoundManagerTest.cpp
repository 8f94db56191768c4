/*
 * Checks how SoundManager turns calls into AudioMixer voices: pitch, which effect cuts which, the
 * stored sound switch, and the one instance that lives on across scenes. launch() creates
 * DataManager first and SoundManager second, then steps a frame; after that the tests call Play
 * methods and read the mixer. The manager sits in a static instance, so the fixture clears it
 * before and after each test.
 */
#include "core/SoundManager.h"

#include "CoreFixture.h"
#include "core/DataManager.h"
#include "core/GameSetting.h"
#include "platform/AudioMixer.h"
#include "platform/AudioSource.h"
#include "platform/World.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using platform::AudioMixer;

class SoundManagerTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // An instance left by another test would make the manager created here a second copy,
        // which removes itself.
        SoundManager::instance.reset();
    }
    void TearDown() override {
        SoundManager::instance.reset();
        CoreFixture::TearDown();
    }

    // The save data first, as the boot scene has it; then the sound manager with its own two sources.
    SoundManager& launch() {
        world().createObject("DataManager").addComponent<DataManager>();
        SoundManager& sound = world().createObject("SoundManager").addComponent<SoundManager>();
        stepFrames(1);
        return sound;
    }

    AudioMixer& mixer() { return world().system<AudioMixer>(); }
    // What the effect source is playing now.
    std::vector<AudioMixer::VoiceInfo> effects() {
        // The clip name alone tells music from effects. An effect stays listed while it sounds,
        // which lets a test see whether a later call cut it.
        std::vector<AudioMixer::VoiceInfo> out;
        for (const auto& v : mixer().voices()) {
            if (v.clip != "music") out.push_back(v);
        }
        return out;
    }
    float effectPitch(const SoundManager& sound) { return sound.efxSource->pitch; }
};

TEST_F(SoundManagerTest, StackSoundsRiseFivePercentPerItem) {
    SoundManager& sound = launch();
    struct Case {
        int num;
        float pitch;
    };
    // 1 for the first item, then 1 + 0.05 per item after it: the 11th sounds at 1.5.
    const Case cases[] = {{1, 1.0f}, {2, 1.05f}, {3, 1.1f}, {11, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "num " << c.num);
        // Drop and get sounds follow each other with no frame in between, yet each list holds one
        // voice, because a new effect cuts the one before.
        sound.PlayDropSound(c.num);
        auto playing = effects();
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_EQ(playing[0].clip, "drop");
        EXPECT_FLOAT_EQ(mixer().channelPitch(playing[0].channel), c.pitch);
        sound.PlayGetSound(c.num);
        playing = effects();
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_EQ(playing[0].clip, "get");
        EXPECT_FLOAT_EQ(mixer().channelPitch(playing[0].channel), c.pitch);
    }
}

TEST_F(SoundManagerTest, ANewEffectCutsThePreviousOneButARandomisedOneLayers) {
    SoundManager& sound = launch();
    sound.PlayGetSound(4);
    sound.PlayMoneySound(); // the same frame: only this one is heard
    auto playing = effects();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].clip, "money");
    EXPECT_FLOAT_EQ(effectPitch(sound), 1.0f);

    // RandomizeSfx adds a voice beside the running money sound and picks one of the given clips at
    // a pitch within the manager's range, so the test accepts either clip and checks bounds
    // instead of one value.
    sound.RandomizeSfx({"unlock", "win"});
    playing = effects();
    ASSERT_EQ(playing.size(), 2u);
    EXPECT_EQ(playing[0].clip, "money");
    EXPECT_TRUE(playing[1].clip == "unlock" || playing[1].clip == "win");
    EXPECT_GE(effectPitch(sound), sound.lowPitchRange);
    EXPECT_LE(effectPitch(sound), sound.highPitchRange);
}

// The seventh drop raises the source to 1 + 0.05 * 6 = 1.3, so a pitch of 1 afterwards proves that
// the method under test sets it back.
TEST_F(SoundManagerTest, EachFixedEffectPlaysItsClipAtNormalPitch) {
    SoundManager& sound = launch();
    struct Case {
        void (SoundManager::*play)();
        const char* clip;
    };
    const Case cases[] = {{&SoundManager::PlayUnlockSound, "unlock"},
                          {&SoundManager::PlayUpgradeSound, "upgrade"},
                          {&SoundManager::PlayWinSound, "win"},
                          {&SoundManager::PlayMoneySound, "money"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        sound.PlayDropSound(7); // leaves the source at a raised pitch
        (sound.*c.play)();
        const auto playing = effects();
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_EQ(playing[0].clip, c.clip);
        EXPECT_FLOAT_EQ(effectPitch(sound), 1.0f);
    }
}

TEST_F(SoundManagerTest, MusicStartsAtLaunchWhenSoundIsOn) {
    SoundManager& sound = launch();
    EXPECT_FALSE(sound.m_sound_isOff);
    ASSERT_TRUE(sound.musicSource->isPlaying());
    // 1200 frames are 20 seconds; a clip that did not loop would have ended by then.
    stepFrames(60 * 20); // longer than the loop
    EXPECT_TRUE(sound.musicSource->isPlaying());
}

// The stored value 1 means off and 0 means on. Calls made while off are dropped, not queued: after
// the toggle only the new get sound is heard. Switching off again stops the music but leaves that
// effect's voice in the mixer, so finding get in front shows that the money sound neither played
// nor cut it.
TEST_F(SoundManagerTest, SoundOffAtLaunchIsSilentUntilTheToggleTurnsItOn) {
    prefs_.setInt("Sound", 1);
    GameSetting& settings = world().createObject("Settings").addComponent<GameSetting>();
    SoundManager& sound = launch();
    EXPECT_TRUE(sound.m_sound_isOff);
    EXPECT_FALSE(sound.musicSource->isPlaying());
    sound.PlayGetSound(1);
    sound.PlayWinSound();
    EXPECT_TRUE(mixer().voices().empty());

    settings.SoundBtnToggle();
    EXPECT_EQ(prefs_.getInt("Sound", -1), 0); // stored at once
    EXPECT_FALSE(sound.m_sound_isOff);
    EXPECT_TRUE(sound.musicSource->isPlaying());
    sound.PlayGetSound(1);
    EXPECT_EQ(effects().size(), 1u);

    settings.SoundBtnToggle();
    EXPECT_EQ(prefs_.getInt("Sound", -1), 1);
    EXPECT_FALSE(sound.musicSource->isPlaying());
    sound.PlayMoneySound();
    EXPECT_EQ(effects()[0].clip, "get"); // the money sound was not played
}

TEST_F(SoundManagerTest, TheFirstCopySurvivesSceneLoadsAndASecondRemovesItself) {
    loadNow(1);
    SoundManager& first = launch();
    world().loadScene(2);
    stepFrames(2);
    ASSERT_EQ(world().activeSceneBuildIndex(), 2);
    // The address is compared before first is used again, since the reference would dangle if the
    // load had destroyed the manager.
    ASSERT_EQ(SoundManager::instance.get(), &first);
    EXPECT_TRUE(first.musicSource->isPlaying()); // the music plays on through the load

    platform::GameObject& copy = world().createObject("SoundManager");
    // The handle is taken before the component is added, because adding a second SoundManager
    // destroys its object at once and copy must not be used afterwards.
    platform::Handle<platform::GameObject> copyHandle(&copy);
    copy.addComponent<SoundManager>();
    EXPECT_FALSE(copyHandle.exists());
    EXPECT_EQ(SoundManager::instance.get(), &first);
    stepFrames(1);
    EXPECT_EQ(mixer().voices().size(), 1u); // still only the first one's music
}

// The manager uses the sources that the scene names. They are children of its object, so they stay
// with it when scene 2 replaces scene 1. The scene's audio_drop likewise replaces the usual drop
// clip, which is why PlayDropSound is heard as money.
TEST_F(SoundManagerTest, ASceneGivesTheSourcesAndTheyTravelWithTheManager) {
    writeScene(1, R"([
        {"name": "DataManager", "components": [{"type": "DataManager"}]},
        {"name": "Sound",
         "components": [{"type": "SoundManager", "efxSource": "/Sound/Efx", "musicSource": "/Sound/Music",
                         "audio_drop": "money"}],
         "children": [{"name": "Efx", "components": [{"type": "AudioSource"}]},
                      {"name": "Music", "components": [{"type": "AudioSource", "clip": "music", "loop": true,
                                                        "volume": 0.3}]}]}
    ])");
    loadNow(1);
    startScene();
    SoundManager* sound = SoundManager::instance.get();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->musicSource->gameObject().name(), "Music");
    EXPECT_TRUE(sound->musicSource->isPlaying());
    world().loadScene(2);
    stepFrames(2);
    ASSERT_EQ(SoundManager::instance.get(), sound);
    ASSERT_TRUE(sound->efxSource.exists());
    sound->PlayDropSound(1);
    EXPECT_EQ(effects().at(0).clip, "money"); // the scene's clip for the drop sound
    EXPECT_TRUE(sound->musicSource->isPlaying());
}

} // namespace
} // namespace bw::test
