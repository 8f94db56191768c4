#pragma once

#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

// Plays the background music and the short effects, and obeys the sound setting of the save data. One
// instance for the whole run, reached through `instance`; a copy in a later scene removes itself. Effects go
// through one source, so a new effect cuts off the one before. Field names are part of the scene format; keep them.
class SoundManager final : public platform::Component {
public:
    // The live sound manager; empty until the first copy awakes.
    static inline platform::Handle<SoundManager> instance;

    platform::Handle<platform::AudioSource> efxSource;   // plays the effects
    platform::Handle<platform::AudioSource> musicSource; // plays the music; its clip is set with the scene

    // The effects, as clip names of the audio mixer's bank.
    std::string audio_get = "get";
    std::string audio_drop = "drop";
    std::string audio_unlock = "unlock";
    std::string audio_upgrade = "upgrade";
    std::string audio_win = "win";
    std::string audio_money = "money";

    float lowPitchRange = 0.95f; // pitch range of RandomizeSfx
    float highPitchRange = 1.05f;

    // Effects and music are silenced; taken from the save data at creation.
    bool m_sound_isOff = true;

    // Starts the music if it is not playing.
    void PlayMusic();
    // Follow the save data's setting after the settings panel turned sound on or off.
    void SoundOn();
    void SoundOff();
    // Plays `clip` once at `pitch` on the effect source, stopping the effect that plays; nothing while sound is off.
    void PlaySingle(std::string clip, float pitch);
    // Plays one of `clips` at a random pitch in [lowPitchRange, highPitchRange], over the current effect.
    void RandomizeSfx(std::vector<std::string> clips);
    void SetSound(bool off);
    // Kept for the scenes and panels that call them; they do nothing.
    void PauseMusic();
    void ResumeMusic();

    // The effects. `num` is the count of items on the stack: the pitch rises 0.05 per item.
    void PlayGetSound(std::int32_t num);
    void PlayDropSound(std::int32_t num);
    void PlayUnlockSound();
    void PlayUpgradeSound();
    void PlayWinSound();
    void PlayMoneySound();

    // Pitch of the get and drop sounds for `num` items: 1 for one item, then 0.05 higher per item.
    static float stackPitch(std::int32_t num);

    void awake() override;
    void start() override;

private:
    bool isInstance() const { return instance.get() == this; }
    // Takes the sound setting from the save data; false when there is none (yet).
    bool readSetting();
    void stopMusic();
    void addMissingSources();

    static constexpr float defaultMusicVolume = 0.5f;

    bool hasSetting_ = false;
};

} // namespace bw
