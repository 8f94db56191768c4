#pragma once

#include "platform/AudioMixer.h"
#include "platform/Component.h"

#include <string>

namespace bw::platform {

/// Plays clips from the world's mixer: one main clip (`Play`, optionally looping, e.g. music) and any number of
/// one-shots layered on top (`PlayOneShot`, effects). `pitch` and `volume` apply to everything the source is
/// playing, at once. Disabling or destroying the source silences it.
class AudioSource final : public Component {
public:
    std::string clip;    // the main clip: a clip name of the mixer's bank ("music", "get", ...)
    float volume = 1.0f; // 0 silent, 1 the clip as made
    float pitch = 1.0f;  // playback rate: 1 as made, 1.5 a fifth up and shorter
    bool loop = false;   // the main clip starts over when it ends

    /// Starts the main clip from its beginning (restarting it if it plays); the one-shots go on.
    void Play();
    /// Plays `clipName` once on top of whatever plays; unknown names are silent.
    void PlayOneShot(std::string clipName);
    /// Stops everything the source plays: the main clip and every one-shot.
    void Stop();
    /// True while anything the source started still sounds (the main clip or a one-shot).
    bool isPlaying() const;
    /// Sets the pitch of everything playing now and of what plays next.
    void setPitch(float p);

    void awake() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    AudioMixer* mixer() const;
    void pushSettings();

    AudioMixer::ChannelId channel_ = 0;
    AudioMixer::VoiceId main_ = 0;
    float sentVolume_ = -1.0f;
    float sentPitch_ = -1.0f;
};

} // namespace bw::platform
