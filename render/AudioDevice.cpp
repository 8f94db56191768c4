/*
 * Plays the mixer's output by pushing samples into SDL's queue. Opening attaches the mixer to the
 * device, each pump mixes only what the queue lacks, and closing detaches it again; a failed push
 * closes the device by the same path. A zero device id means closed, and the pause flag outlives
 * opening and closing.
 */
#include "render/AudioDevice.h"

#include "platform/AudioMixer.h"
#include "platform/Log.h"

#include <SDL.h>

#include <cmath>

namespace bw::render {
namespace {

constexpr std::uint32_t bytesPerFrame = sizeof(float) * platform::AudioMixer::outputChannels;

} // namespace

AudioDevice::~AudioDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioDevice::open(platform::AudioMixer& mixer) {
    if (device_ != 0) return true;
    error_.clear();
    // The subsystem is shut down here only if this object started it, so audio that was already
    // running elsewhere is left alone.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = std::string("no audio driver: ") + SDL_GetError();
            platform::log().info("audio: {}; the game runs silent", error_);
            return false;
        }
        ownsSubsystem_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = platform::AudioMixer::outputRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(platform::AudioMixer::outputChannels);
    want.samples = 1024;
    want.callback = nullptr; // queued from the frame loop
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the card takes, so the mixer always writes one format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error_ = std::string("no audio device: ") + SDL_GetError();
        platform::log().info("audio: {}; the game runs silent", error_);
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        return false;
    }
    const char* name = SDL_GetCurrentAudioDriver();
    driver_ = name != nullptr ? name : "";
    mixer.setOutputAttached(true);
    // SDL opens a device paused, so this call starts playback; it also applies a pause requested
    // before opening.
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
}

void AudioDevice::close(platform::AudioMixer& mixer) {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    driver_.clear();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    mixer.setOutputAttached(false);
}

std::uint32_t AudioDevice::queuedFrames() const {
    return device_ != 0 ? SDL_GetQueuedAudioSize(device_) / bytesPerFrame : 0;
}

void AudioDevice::pump(platform::AudioMixer& mixer) {
    if (device_ == 0 || paused_) return;
    // At 48 kHz the lead is 2880 frames: with 2000 queued, 880 are mixed, which is 7040 bytes of
    // float stereo.
    const auto lead = static_cast<std::uint32_t>(std::lround(leadSeconds * platform::AudioMixer::outputRate));
    const std::uint32_t queued = queuedFrames();
    if (queued >= lead) return;
    const std::uint32_t frames = lead - queued;
    buffer_.resize(static_cast<std::size_t>(frames) * platform::AudioMixer::outputChannels);
    mixer.render(buffer_.data(), static_cast<int>(frames));
    // After a failed push the device is closed, so later pumps return at once and this line is
    // logged once.
    if (SDL_QueueAudio(device_, buffer_.data(), frames * bytesPerFrame) != 0) {
        platform::log().info("audio: the device stopped taking sound ({}); the game runs silent", SDL_GetError());
        close(mixer);
    }
}

// The flag is kept even while closed, for the next open. Dropping the queue means resuming starts
// with fresh sound, not up to 60 ms of old.
void AudioDevice::setPaused(bool paused) {
    paused_ = paused;
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    if (paused) SDL_ClearQueuedAudio(device_);
}

} // namespace bw::render
