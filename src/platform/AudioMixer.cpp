/*
 * Mixes mono clips into interleaved stereo. addClip fills the bank, openChannel hands out a
 * channel, and play adds a voice that points straight at the bank's clip. Voices move forward
 * either in render, which also mixes them, or in frameUpdate through advance while no output is
 * attached. Both erase a voice in the same pass in which it ends. Channel and voice ids count up
 * from 1, which leaves 0 to mean none.
 */
#include "platform/AudioMixer.h"

#include "platform/detail/SynthEffects.h"
#include "platform/detail/SynthMusic.h"

#include <algorithm>
#include <cmath>

namespace bw::platform {

AudioMixer::AudioMixer(World& world) : WorldSystem(world) {
    // The game's sounds are made here rather than read from files: the clip names are what scenes give
    // their sound settings.
    const auto add = [this](const char* name, std::vector<float> samples) {
        // Clips made at outputRate advance by exactly one sample per output frame at pitch 1.
        addClip(name, AudioClip{std::move(samples), outputRate});
    };
    add("get", detail::synthGetSound(outputRate));
    add("drop", detail::synthDropSound(outputRate));
    add("unlock", detail::synthUnlockSound(outputRate));
    add("upgrade", detail::synthUpgradeSound(outputRate));
    add("win", detail::synthWinSound(outputRate));
    add("money", detail::synthMoneySound(outputRate));
    add("music", detail::synthMusicLoop(outputRate));
}

void AudioMixer::addClip(std::string name, AudioClip clip) {
    auto it = clips_.find(name);
    if (it != clips_.end()) {
        // Voices point into the clip they play; a replaced clip takes them with it.
        std::erase_if(voices_, [&](const Voice& v) { return v.clip == &it->second; });
        it->second = std::move(clip);
        return;
    }
    // An unordered_map keeps its elements in place when it rehashes, so adding clips leaves the
    // pointers in Voice::clip valid.
    clips_.emplace(std::move(name), std::move(clip));
}

const AudioClip* AudioMixer::findClip(std::string_view name) const {
    auto it = clips_.find(std::string(name));
    return it == clips_.end() ? nullptr : &it->second;
}

std::vector<std::string> AudioMixer::clipNames() const {
    std::vector<std::string> out;
    out.reserve(clips_.size());
    for (const auto& [name, clip] : clips_) out.push_back(name);
    // The map has no fixed order; sorting makes the list the same from call to call.
    std::sort(out.begin(), out.end());
    return out;
}

AudioMixer::ChannelId AudioMixer::openChannel() {
    channels_.push_back(Channel{nextChannel_++, 1.0f, 1.0f});
    return channels_.back().id;
}

void AudioMixer::closeChannel(ChannelId channel) {
    // Voices left behind would play on, because advance and render fall back to pitch 1 and volume
    // 1 when a channel is not found.
    stopChannel(channel);
    std::erase_if(channels_, [&](const Channel& c) { return c.id == channel; });
}

const AudioMixer::Channel* AudioMixer::findChannel(ChannelId id) const {
    for (const Channel& c : channels_) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

void AudioMixer::setChannel(ChannelId channel, float volume, float pitch) {
    for (Channel& c : channels_) {
        if (c.id != channel) continue;
        c.volume = volume;
        c.pitch = pitch;
        return;
    }
}

float AudioMixer::channelPitch(ChannelId channel) const {
    const Channel* c = findChannel(channel);
    // An unknown channel answers 0, the same as a channel whose pitch was set to 0.
    return c != nullptr ? c->pitch : 0.0f;
}

AudioMixer::VoiceId AudioMixer::play(ChannelId channel, std::string_view clip, float volume, bool loop) {
    const AudioClip* data = findClip(clip);
    // Empty clips are refused because render reads a sample before it checks for the end, and
    // looping takes the position modulo the clip's length.
    if (data == nullptr || data->samples.empty() || findChannel(channel) == nullptr) return 0;
    Voice v;
    v.id = nextVoice_++;
    v.channel = channel;
    v.clipName = std::string(clip);
    v.clip = data;
    v.volume = volume;
    v.loop = loop;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void AudioMixer::stopVoice(VoiceId voice) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void AudioMixer::stopChannel(ChannelId channel) {
    std::erase_if(voices_, [&](const Voice& v) { return v.channel == channel; });
}

bool AudioMixer::isVoicePlaying(VoiceId voice) const {
    return voice != 0 && std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
}

bool AudioMixer::isChannelPlaying(ChannelId channel) const {
    return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.channel == channel; });
}

std::vector<AudioMixer::VoiceInfo> AudioMixer::voices() const {
    std::vector<VoiceInfo> out;
    out.reserve(voices_.size());
    for (const Voice& v : voices_) {
        // position counts clip samples, so it is divided by the clip's own rate: sample 12000 of a
        // 24000 Hz clip is 0.5 s in.
        out.push_back(VoiceInfo{v.id, v.channel, v.clipName, v.position / v.clip->sampleRate, v.volume, v.loop});
    }
    return out;
}

bool AudioMixer::step(Voice& v, double outFrames, float pitch) {
    // True keeps the voice: at pitch 0 or below it neither moves nor ends.
    if (pitch <= 0.0f) return true;
    const double length = static_cast<double>(v.clip->samples.size());
    // Converts output frames to clip samples: 480 frames at pitch 2 of a 24000 Hz clip are 480 * 2
    // * 24000 / 48000 = 480 samples. The first factor is a double, so no step divides integers.
    v.position += outFrames * pitch * v.clip->sampleRate / outputRate;
    if (v.position < length) return true;
    if (!v.loop) return false;
    // One long step may pass the end several times: position 250 in a clip of 100 samples goes on
    // at 50.
    v.position = std::fmod(v.position, length);
    return true;
}

void AudioMixer::advance(double frames) {
    if (frames <= 0.0) return;
    std::erase_if(voices_, [&](Voice& v) {
        const Channel* c = findChannel(v.channel);
        return !step(v, frames, c != nullptr ? c->pitch : 1.0f);
    });
}

void AudioMixer::render(float* out, int frames) {
    if (frames <= 0) return;
    // Voices are added on top of each other, so the buffer has to start at zero; with no voices it
    // stays silent.
    std::fill(out, out + static_cast<std::size_t>(frames) * outputChannels, 0.0f);
    std::erase_if(voices_, [&](Voice& v) {
        const Channel* c = findChannel(v.channel);
        const float pitch = c != nullptr ? c->pitch : 1.0f;
        // A held voice is kept but adds nothing to the output.
        if (pitch <= 0.0f) return false;
        const float gain = v.volume * (c != nullptr ? c->volume : 1.0f) * masterVolume_;
        const std::vector<float>& s = v.clip->samples;
        const std::size_t n = s.size();
        const double rate = static_cast<double>(pitch) * v.clip->sampleRate / outputRate;
        for (int i = 0; i < frames; ++i) {
            // Linear interpolation between neighbouring samples resamples the clip to any pitch.
            const auto at = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(at));
            const float a = s[at];
            // The last sample has no right neighbour: a loop blends towards its first sample,
            // which closes the seam, and a one-shot towards silence. A quarter of the way from 0.4
            // to 0.8 gives 0.5.
            const float b = at + 1 < n ? s[at + 1] : (v.loop ? s[0] : 0.0f);
            const float sample = (a + (b - a) * frac) * gain;
            out[2 * i] += sample;
            out[2 * i + 1] += sample;
            v.position += rate;
            // Checked after each move so that the next read of s[at] stays inside the clip.
            // Returning true erases the voice; what it has already mixed stays in the buffer.
            if (v.position >= static_cast<double>(n)) {
                if (!v.loop) return true;
                v.position = std::fmod(v.position, static_cast<double>(n));
            }
        }
        return false;
    });
    // Clamped once after all voices are summed, so 0.7 and 0.6 together give 1.0, not 1.3.
    for (int i = 0; i < frames * outputChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::frameUpdate(float /*dt*/) {
    // Sound plays in real time: a paused game (time scale 0) still lets an effect ring out.
    if (outputAttached_) return;
    // Only whole frames are passed on and the rest is carried: 0.0101 s is 484.8 frames, so 484
    // are advanced now and 0.8 is added to the next frame's share.
    pendingFrames_ += static_cast<double>(world_.time().unscaledDeltaTime()) * outputRate;
    const double whole = std::floor(pendingFrames_);
    pendingFrames_ -= whole;
    advance(whole);
}

} // namespace bw::platform
