/*
 * Maps one component onto one mixer channel. awake opens the channel and onDestroy closes it;
 * outside that span channel_ is 0, mixer() gives null and the playing calls do nothing. Volume and
 * pitch reach the mixer through pushSettings, which sends them only when they differ from what was
 * sent last.
 */
#include "platform/AudioSource.h"

#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw::platform {

AudioMixer* AudioSource::mixer() const {
    return channel_ != 0 ? &world().system<AudioMixer>() : nullptr;
}

void AudioSource::awake() {
    if (channel_ == 0) channel_ = world().system<AudioMixer>().openChannel();
    pushSettings();
}

void AudioSource::pushSettings() {
    AudioMixer* m = mixer();
    if (m == nullptr) return;
    if (volume == sentVolume_ && pitch == sentPitch_) return;
    m->setChannel(channel_, volume, pitch);
    sentVolume_ = volume;
    sentPitch_ = pitch;
}

// Settings written straight to the fields (scenes, the control channel, game code) reach the mixer once a frame.
void AudioSource::lateUpdate() {
    pushSettings();
}

void AudioSource::Play() {
    AudioMixer* m = mixer();
    if (m == nullptr || !isActiveAndEnabled()) return;
    // Pushed before the voice starts, so that a field written just before Play counts from the
    // first sample.
    pushSettings();
    // Harmless when main_ is 0 or has already ended, since no voice then has that id.
    m->stopVoice(main_);
    // The voice's own gain is 1 because the channel already applies volume; passing it here would
    // count it twice.
    main_ = m->play(channel_, clip, 1.0f, loop);
}

void AudioSource::PlayOneShot(std::string clipName) {
    AudioMixer* m = mixer();
    if (m == nullptr || !isActiveAndEnabled()) return;
    pushSettings();
    m->play(channel_, clipName, 1.0f, false);
}

void AudioSource::Stop() {
    AudioMixer* m = mixer();
    if (m == nullptr) return;
    m->stopChannel(channel_);
    main_ = 0;
}

bool AudioSource::isPlaying() const {
    const AudioMixer* m = mixer();
    return m != nullptr && m->isChannelPlaying(channel_);
}

void AudioSource::setPitch(float p) {
    pitch = p;
    pushSettings();
}

void AudioSource::onDisable() {
    Stop();
}

void AudioSource::onDestroy() {
    if (AudioMixer* m = mixer()) m->closeChannel(channel_);
    channel_ = 0;
}

BW_REGISTER_COMPONENT(AudioSource) {
    r.field("clip", &AudioSource::clip);
    r.field("volume", &AudioSource::volume);
    r.field("pitch", &AudioSource::pitch);
    r.field("loop", &AudioSource::loop);
    r.op("Play", &AudioSource::Play);
    r.op("PlayOneShot", &AudioSource::PlayOneShot);
    r.op("Stop", &AudioSource::Stop);
}

} // namespace bw::platform
