/*
 * Plays named clips through AudioSource components and checks the result on the mixer's side: how
 * many voices it holds, where a voice stands in its clip and what pitch its channel has. Each test
 * spawns its sources in the fixture's world, acts on them and steps frames where an effect needs
 * time. Frames last 1/60 s, so frame counts stand for durations.
 */
#include "platform/AudioSource.h"

#include "support/SceneFixture.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using platform::AudioMixer;
using platform::AudioSource;

class AudioSourceTest : public SceneFixture {
protected:
    AudioMixer& mixer() { return world().system<AudioMixer>(); }
    std::vector<AudioMixer::VoiceInfo> voices() { return mixer().voices(); }
};

TEST_F(AudioSourceTest, OneShotsLayerAndStopSilencesEverything) {
    auto& source = spawn<AudioSource>();
    source.PlayOneShot("get");
    source.PlayOneShot("drop");
    ASSERT_EQ(voices().size(), 2u);
    EXPECT_TRUE(source.isPlaying());
    source.Stop();
    EXPECT_TRUE(voices().empty());
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, AOneShotEndsOnItsOwn) {
    auto& source = spawn<AudioSource>();
    source.PlayOneShot("get"); // under 0.2 s
    // 12 frames of 1/60 s make 0.2 s, just past the clip's end.
    stepFrames(12);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsTheMainClipAndLoopsIt) {
    auto& source = spawn<AudioSource>();
    source.clip = "money";
    source.loop = true;
    source.Play();
    stepFrames(30);
    source.Play();
    // One voice means the second Play replaced the first rather than adding to it as a one-shot
    // would; the assert also guards the index below.
    ASSERT_EQ(voices().size(), 1u);
    EXPECT_DOUBLE_EQ(voices()[0].positionSeconds, 0.0);
    stepFrames(120); // well past the clip's length
    EXPECT_TRUE(source.isPlaying());
}

TEST_F(AudioSourceTest, PitchAppliesToWhatPlaysNowIncludingFieldWrites) {
    auto& source = spawn<AudioSource>();
    source.PlayOneShot("win");
    source.setPitch(1.5f);
    EXPECT_FLOAT_EQ(mixer().channelPitch(voices()[0].channel), 1.5f);
    // Written as a field (a scene or the control channel): reaches the mixer within the frame.
    source.pitch = 0.5f;
    stepFrames(1);
    EXPECT_FLOAT_EQ(mixer().channelPitch(voices()[0].channel), 0.5f);
}

TEST_F(AudioSourceTest, DisablingOrDestroyingSilences) {
    auto& a = spawn<AudioSource>("A");
    auto& b = spawn<AudioSource>("B");
    a.PlayOneShot("win");
    b.PlayOneShot("win");
    // a is cut off while its clip plays and then asked to play again, so the empty list at the end
    // covers both stopping and refusing.
    a.setEnabled(false);
    a.PlayOneShot("win"); // a disabled source plays nothing
    world().destroy(b.gameObject());
    EXPECT_TRUE(voices().empty());
}

} // namespace
} // namespace bw::test
