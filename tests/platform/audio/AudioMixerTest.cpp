/*
 * Checks the mixer's built-in sounds, its mixing arithmetic and how long voices last. Clips are
 * found by name, play starts a voice on an open channel, and that channel's volume and pitch shape
 * the voice. Some tests pull samples out with render and compare them with sums worked out by
 * hand, while one lets the world's frame clock carry the voices. Output is stereo, so a buffer
 * needs two floats for each frame.
 */
#include "platform/AudioMixer.h"

#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace bw::test {
namespace {

using platform::AudioClip;
using platform::AudioMixer;

// A clip holding `value` in every sample, so mixed output can be checked by hand.
AudioClip flatClip(int samples, float value) {
    // At 48 kHz and pitch 1 each output frame uses one clip sample, which the pitch test counts
    // on.
    return AudioClip{std::vector<float>(samples, value), 48000};
}

class AudioMixerTest : public SceneFixture {
protected:
    AudioMixer& mixer() { return world().system<AudioMixer>(); }
};

TEST_F(AudioMixerTest, BuiltInSoundsAreAudibleDistinctAndSized) {
    struct Case {
        const char* name;
        double minSeconds, maxSeconds;
    };
    // Lengths are ranges in seconds, but music has equal bounds and has to last exactly 16.
    const Case cases[] = {
        {"get", 0.05, 0.2}, {"drop", 0.05, 0.2}, {"unlock", 0.3, 0.8},  {"upgrade", 0.4, 1.0},
        {"win", 1.0, 2.0},  {"money", 0.2, 0.5}, {"music", 16.0, 16.0},
    };
    std::vector<const AudioClip*> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioClip* clip = mixer().findClip(c.name);
        ASSERT_NE(clip, nullptr);
        EXPECT_GE(clip->seconds(), c.minSeconds);
        EXPECT_LE(clip->seconds(), c.maxSeconds);
        float peak = 0.0f;
        for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.3f); // clearly audible
        EXPECT_LE(peak, 1.0f); // and never clipping
        // Compares whole sample arrays with the clips already seen, so two names sharing one sound
        // would fail.
        for (const AudioClip* other : seen) EXPECT_NE(clip->samples, other->samples);
        seen.push_back(clip);
    }
}

TEST_F(AudioMixerTest, MusicLoopsWithoutAClickAtTheSeam) {
    const AudioClip* music = mixer().findClip("music");
    ASSERT_NE(music, nullptr);
    // Across the seam the wave moves no more than between any two neighbouring samples inside the loop.
    float largestStep = 0.0f;
    for (std::size_t i = 1; i < music->samples.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(music->samples[i] - music->samples[i - 1]));
    EXPECT_LE(std::fabs(music->samples.front() - music->samples.back()), largestStep);
}

TEST_F(AudioMixerTest, MixesVoicesWithVolumesAndClamps) {
    mixer().addClip("flat", flatClip(1000, 0.5f));
    const auto a = mixer().openChannel();
    const auto b = mixer().openChannel();
    mixer().setChannel(a, 0.5f, 1.0f);
    mixer().play(a, "flat", 1.0f, false);
    std::vector<float> out(2 * 16);
    mixer().render(out.data(), 16);
    EXPECT_FLOAT_EQ(out[0], 0.25f); // 0.5 × channel 0.5
    EXPECT_FLOAT_EQ(out[1], 0.25f); // both sides
    // Channel b keeps its defaults, so its voice adds the full 0.5 to the 0.25 from a, whose clip
    // is only 16 samples into its 1000.
    mixer().play(b, "flat", 1.0f, false);
    mixer().render(out.data(), 16);
    EXPECT_FLOAT_EQ(out[2], 0.75f); // voices add up
    mixer().play(b, "flat", 1.0f, false);
    mixer().play(b, "flat", 1.0f, false);
    mixer().render(out.data(), 16);
    EXPECT_FLOAT_EQ(out[2], 1.0f); // 1.75 clamps
}

TEST_F(AudioMixerTest, PitchChangesHowLongAClipSounds) {
    mixer().addClip("flat", flatClip(1000, 0.5f));
    struct Case {
        float pitch;
        int framesUntilEnd; // 1000 clip samples at 48 kHz, played at `pitch`
    };
    const Case cases[] = {{1.0f, 1000}, {2.0f, 500}, {0.5f, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch);
        const auto ch = mixer().openChannel();
        mixer().setChannel(ch, 1.0f, c.pitch);
        const auto voice = mixer().play(ch, "flat", 1.0f, false);
        std::vector<float> out(2 * static_cast<std::size_t>(c.framesUntilEnd));
        // Stops one frame short of the end: at pitch 2, 499 frames use 998 of the 1000 samples and
        // the voice still plays, then the 500th uses up the rest.
        mixer().render(out.data(), c.framesUntilEnd - 1);
        EXPECT_TRUE(mixer().isVoicePlaying(voice));
        mixer().render(out.data(), 1);
        EXPECT_FALSE(mixer().isVoicePlaying(voice));
        mixer().closeChannel(ch);
    }
}

TEST_F(AudioMixerTest, WithoutADeviceVoicesFollowTheRealFrameClock) {
    mixer().addClip("tenth", flatClip(4800, 0.5f)); // 0.1 s
    const auto ch = mixer().openChannel();
    const auto voice = mixer().play(ch, "tenth", 1.0f, false);
    const auto loop = mixer().play(ch, "tenth", 1.0f, true);
    // The game paused: sound goes on in real time.
    setTimeScale(0.0f);
    // Six frames of 1/60 s make up the 0.1 s clip, so the fifth must leave the voice playing and
    // the sixth must end it.
    stepFrames(5); // 0.0833 s
    EXPECT_TRUE(mixer().isVoicePlaying(voice));
    stepFrames(1); // 0.1 s
    EXPECT_FALSE(mixer().isVoicePlaying(voice));
    stepFrames(60);
    EXPECT_TRUE(mixer().isVoicePlaying(loop));
}

TEST_F(AudioMixerTest, ZeroPitchHoldsAndUnknownClipsAreSilent) {
    mixer().addClip("flat", flatClip(100, 0.5f));
    const auto ch = mixer().openChannel();
    // An id of 0 stands for no voice.
    EXPECT_EQ(mixer().play(ch, "no such clip", 1.0f, false), 0u);
    mixer().setChannel(ch, 1.0f, 0.0f);
    const auto voice = mixer().play(ch, "flat", 1.0f, false);
    std::vector<float> out(2 * 400);
    // At pitch 1 the clip would be over after 100 of these 400 frames. At pitch 0 the voice does
    // not end, and it gives silence rather than repeating its 0.5 sample.
    mixer().render(out.data(), 400);
    EXPECT_TRUE(mixer().isVoicePlaying(voice));
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

} // namespace
} // namespace bw::test
