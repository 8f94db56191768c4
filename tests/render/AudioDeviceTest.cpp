#include "render/AudioDevice.h"

#include "platform/AudioMixer.h"
#include "support/SceneFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace bw::test {
namespace {

using platform::AudioMixer;
using render::AudioDevice;

class AudioDeviceTest : public SceneFixture {
protected:
    void TearDown() override { SDL_Quit(); }
    AudioMixer& mixer() { return world().system<AudioMixer>(); }
};

TEST_F(AudioDeviceTest, FeedsTheQueueFromTheMixerAndTheVoicesFollowIt) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1); // a driver every machine has: it plays into nothing
    AudioDevice device;
    ASSERT_TRUE(device.open(mixer())) << device.error();
    EXPECT_EQ(device.driver(), "dummy");
    EXPECT_TRUE(mixer().outputAttached());

    const auto voice = mixer().play(mixer().openChannel(), "win", 1.0f, false);
    device.setPaused(true); // in the background nothing is mixed
    device.pump(mixer());
    ASSERT_EQ(mixer().voices().size(), 1u);
    EXPECT_EQ(mixer().voices()[0].positionSeconds, 0.0);
    device.setPaused(false);
    // The queue starts empty, so the first pump mixes exactly the lead.
    device.pump(mixer());
    EXPECT_DOUBLE_EQ(mixer().voices()[0].positionSeconds, AudioDevice::leadSeconds);

    // With a device the frame clock no longer moves the voices: only what the device takes does.
    const double before = mixer().voices()[0].positionSeconds;
    stepFrames(1);
    EXPECT_DOUBLE_EQ(mixer().voices()[0].positionSeconds, before);
    EXPECT_TRUE(mixer().isVoicePlaying(voice));

    device.close(mixer());
    EXPECT_FALSE(mixer().outputAttached());
    EXPECT_EQ(device.queuedFrames(), 0u);
}

TEST_F(AudioDeviceTest, NoDriverMeansSilenceNotFailure) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioDevice device;
    EXPECT_FALSE(device.open(mixer()));
    EXPECT_FALSE(device.error().empty());
    EXPECT_FALSE(mixer().outputAttached());
    device.pump(mixer()); // harmless
    const auto voice = mixer().play(mixer().openChannel(), "get", 1.0f, false);
    stepFrames(12); // the frame clock runs the voices instead
    EXPECT_FALSE(mixer().isVoicePlaying(voice));
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

} // namespace
} // namespace bw::test
