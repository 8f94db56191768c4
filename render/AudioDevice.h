#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {
class AudioMixer;
}

namespace bw::render {

/// The sound card. Fed from the frame loop through SDL's audio queue, so no callback thread ever touches the
/// mixer: each frame `pump` mixes just enough to keep a short lead queued. Opening fails quietly (one log line)
/// when there is no audio device or driver; the game then runs silent, with the mixer on the frame clock.
class AudioDevice {
public:
    /// How far ahead of the speaker the queue is kept, in seconds: enough to ride out a slow frame, short enough
    /// that an effect starts with its cause.
    static constexpr double leadSeconds = 0.06;

    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// Starts SDL's audio subsystem (call after video is up: a failing audio init must not take video with it)
    /// and opens the default output as 48 kHz float stereo. On success the mixer's voices follow the device.
    bool open(platform::AudioMixer& mixer);
    /// Closes the device; the mixer goes back to the frame clock.
    void close(platform::AudioMixer& mixer);
    bool isOpen() const { return device_ != 0; }
    /// SDL's name for the driver in use ("pulseaudio", "alsa", "dummy"...), empty while closed.
    const std::string& driver() const { return driver_; }
    /// Why the last `open` failed, empty after a success.
    const std::string& error() const { return error_; }

    /// Tops the queue up to the lead. Call once a frame; harmless while closed.
    void pump(platform::AudioMixer& mixer);
    /// While paused (application in the background) the device plays nothing and its queue is dropped.
    void setPaused(bool paused);
    /// Frames waiting in the device's queue.
    std::uint32_t queuedFrames() const;

private:
    std::uint32_t device_ = 0;
    bool ownsSubsystem_ = false;
    bool paused_ = false;
    std::string driver_;
    std::string error_;
    std::vector<float> buffer_;
};

} // namespace bw::render
