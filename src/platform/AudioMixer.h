#pragma once

#include "platform/World.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bw::platform {

/// A sound: mono samples in [-1, 1] at `sampleRate`.
struct AudioClip {
    std::vector<float> samples;
    int sampleRate = 48000;

    double seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

/// The world's mixer: a bank of named clips (the game's effects and music are synthesised when the mixer is
/// created) and the voices that audio sources play from it, each channel being one source with its own volume
/// and pitch. The windowed app pulls interleaved stereo samples from `render` into the audio device; without a
/// device (headless, tests, no sound card) voices follow the unscaled frame clock, so what is playing and when
/// a clip ends stay the same, only nothing is heard. Single-threaded like the rest of the engine: the device
/// is fed from the frame loop, never from a callback thread.
class AudioMixer final : public WorldSystem {
public:
    static constexpr int outputRate = 48000;
    static constexpr int outputChannels = 2;

    using ChannelId = std::uint32_t;
    using VoiceId = std::uint64_t;

    /// A voice as tests and the debug panel see it.
    struct VoiceInfo {
        VoiceId id = 0;
        ChannelId channel = 0;
        std::string clip;
        double positionSeconds = 0.0; // how far into the clip, in the clip's own time
        float volume = 1.0f;          // the voice's own gain; the channel's is applied on top
        bool loop = false;
    };

    explicit AudioMixer(World& world);

    /// Adds or replaces a clip. Replacing one that is playing stops its voices.
    void addClip(std::string name, AudioClip clip);
    const AudioClip* findClip(std::string_view name) const;
    std::vector<std::string> clipNames() const;

    /// One channel per audio source; closing it stops its voices.
    ChannelId openChannel();
    void closeChannel(ChannelId channel);
    /// Volume and pitch of everything the channel plays, effective from the next sample. Pitch is the playback
    /// rate (2 is an octave up and twice as fast); at 0 or below the channel's voices hold still.
    void setChannel(ChannelId channel, float volume, float pitch);
    /// Starts `clip` on `channel`; 0 when the clip or the channel is unknown.
    VoiceId play(ChannelId channel, std::string_view clip, float volume, bool loop);
    void stopVoice(VoiceId voice);
    void stopChannel(ChannelId channel);
    bool isVoicePlaying(VoiceId voice) const;
    bool isChannelPlaying(ChannelId channel) const;
    float channelPitch(ChannelId channel) const;
    /// The voices sounding now, oldest first.
    std::vector<VoiceInfo> voices() const;

    void setMasterVolume(float volume) { masterVolume_ = volume; }
    float masterVolume() const { return masterVolume_; }

    /// While an output is attached, voices advance only as `render` pulls samples; otherwise with the frame.
    void setOutputAttached(bool attached) { outputAttached_ = attached; }
    bool outputAttached() const { return outputAttached_; }

    /// Mixes the next `frames` stereo frames into `out` (2 × frames floats, overwritten, clamped to [-1, 1])
    /// and advances every voice by that much.
    void render(float* out, int frames);
    /// Advances every voice by `frames` output frames without mixing.
    void advance(double frames);

    void frameUpdate(float dt) override;

private:
    struct Channel {
        ChannelId id = 0;
        float volume = 1.0f;
        float pitch = 1.0f;
    };
    struct Voice {
        VoiceId id = 0;
        ChannelId channel = 0;
        std::string clipName;
        const AudioClip* clip = nullptr;
        double position = 0.0; // in clip samples
        float volume = 1.0f;
        bool loop = false;
    };

    const Channel* findChannel(ChannelId id) const;
    /// Moves a voice on by `outFrames` output frames; false once a non-looping voice has ended.
    static bool step(Voice& v, double outFrames, float pitch);

    std::unordered_map<std::string, AudioClip> clips_;
    std::vector<Channel> channels_;
    std::vector<Voice> voices_;
    ChannelId nextChannel_ = 1;
    VoiceId nextVoice_ = 1;
    float masterVolume_ = 1.0f;
    bool outputAttached_ = false;
    double pendingFrames_ = 0.0; // fraction of an output frame carried between headless frames
};

} // namespace bw::platform
