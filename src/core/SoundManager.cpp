/*
 * Plays music and effects through two audio sources, with one flag that silences both. The first
 * copy to awake becomes the shared instance, survives scene changes, fills in missing sources and
 * reads the sound setting; start tries the setting again if no save data was there yet, then
 * begins the music. The named effects all go through PlaySingle, which checks the flag, sets the
 * pitch and replaces the effect that is playing.
 */
#include "core/SoundManager.h"

#include "core/DataManager.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

using platform::AudioSource;

// One item gives 1.0, three give 1.1 and eleven give 1.5. There is no upper limit, and 0 would
// give 0.95.
float SoundManager::stackPitch(std::int32_t num) {
    return num == 1 ? 1.0f : 1.0f + 0.05f * static_cast<float>(num - 1);
}

void SoundManager::awake() {
    if (instance.exists() && !isInstance()) {
        // The first sound manager stays in force; this copy (from a later scene) goes with its object.
        world().destroy(gameObject());
        return;
    }
    instance = this;
    // The root is kept, not just this object, because a child would go with its parents;
    // everything under that root survives as well.
    world().dontDestroyOnLoad(transform().root()->gameObject());
    // The sources come first so that stopMusic has one to act on.
    addMissingSources();
    hasSetting_ = readSetting();
    if (m_sound_isOff) stopMusic();
}

void SoundManager::start() {
    // A copy marked for removal in awake may still get here and must not start a second music
    // track.
    if (!isInstance()) return;
    // The save data may sit later in the same scene and awake after us; by now it has loaded.
    if (!hasSetting_) hasSetting_ = readSetting();
    if (!m_sound_isOff) PlayMusic();
}

void SoundManager::addMissingSources() {
    // A scene that names no sources still gets sound: both live on the manager's own object then.
    if (!efxSource.exists()) efxSource = &gameObject().addComponent<AudioSource>();
    // Clip, loop and volume are set only on a source made here; one named by the scene keeps its
    // own settings.
    if (!musicSource.exists()) {
        AudioSource& music = gameObject().addComponent<AudioSource>();
        music.clip = "music";
        music.loop = true;
        music.volume = defaultMusicVolume;
        musicSource = &music;
    }
}

// Leaves the flag untouched when there is no save data, so each caller can choose its own
// fallback. At startup that is the field's value, which is off by default.
bool SoundManager::readSetting() {
    const DataManager* data = DataManager::instance.get();
    if (data == nullptr) return false;
    m_sound_isOff = data->m_isSoundOff;
    return true;
}

void SoundManager::stopMusic() {
    AudioSource* music = musicSource.get();
    if (music != nullptr && music->isPlaying()) music->Stop();
}

void SoundManager::PlayMusic() {
    AudioSource* music = musicSource.get();
    // The check keeps a repeated call from starting the track over.
    if (music != nullptr && !music->isPlaying()) music->Play();
}

// The flag is read back from the save data, so the new setting must be stored there before this
// call; the same holds for SoundOff.
void SoundManager::SoundOn() {
    // Without save data the toggle's meaning stands: sound is on.
    if (!readSetting()) m_sound_isOff = false;
    PlayMusic();
}

void SoundManager::SoundOff() {
    if (!readSetting()) m_sound_isOff = true;
    stopMusic();
}

void SoundManager::PlaySingle(std::string clip, float pitch) {
    if (m_sound_isOff) return;
    AudioSource* efx = efxSource.get();
    if (efx == nullptr) return;
    // The pitch belongs to the shared source, so it is set anew for each effect; otherwise the
    // last one's pitch would carry over.
    efx->setPitch(pitch);
    if (efx->isPlaying()) efx->Stop();
    efx->PlayOneShot(std::move(clip));
}

void SoundManager::RandomizeSfx(std::vector<std::string> clips) {
    // An empty list has to leave here, since index 0 below would already be out of range.
    if (m_sound_isOff || clips.empty()) return;
    AudioSource* efx = efxSource.get();
    if (efx == nullptr) return;
    // The upper bound is taken as excluded: three clips give index 0, 1 or 2.
    const int index = random().range(0, static_cast<int>(clips.size()));
    efx->setPitch(random().range(lowPitchRange, highPitchRange));
    efx->PlayOneShot(clips[static_cast<std::size_t>(index)]);
}

// Changes the flag alone: later effects obey it, but music already playing goes on until SoundOff.
void SoundManager::SetSound(bool off) {
    m_sound_isOff = off;
}

void SoundManager::PauseMusic() {}

void SoundManager::ResumeMusic() {}

// A growing stack is heard as a rising pitch: the fifth item plays at 1.2.
void SoundManager::PlayGetSound(std::int32_t num) {
    PlaySingle(audio_get, stackPitch(num));
}

void SoundManager::PlayDropSound(std::int32_t num) {
    PlaySingle(audio_drop, stackPitch(num));
}

void SoundManager::PlayUnlockSound() {
    PlaySingle(audio_unlock, 1.0f);
}

void SoundManager::PlayUpgradeSound() {
    PlaySingle(audio_upgrade, 1.0f);
}

void SoundManager::PlayWinSound() {
    PlaySingle(audio_win, 1.0f);
}

void SoundManager::PlayMoneySound() {
    PlaySingle(audio_money, 1.0f);
}

BW_REGISTER_COMPONENT(SoundManager) {
    r.field("efxSource", &SoundManager::efxSource);
    r.field("musicSource", &SoundManager::musicSource);
    r.field("audio_get", &SoundManager::audio_get);
    r.field("audio_drop", &SoundManager::audio_drop);
    r.field("audio_unlock", &SoundManager::audio_unlock);
    r.field("audio_upgrade", &SoundManager::audio_upgrade);
    r.field("audio_win", &SoundManager::audio_win);
    r.field("audio_money", &SoundManager::audio_money);
    r.field("lowPitchRange", &SoundManager::lowPitchRange);
    r.field("highPitchRange", &SoundManager::highPitchRange);
    r.field("m_sound_isOff", &SoundManager::m_sound_isOff);
    r.op("PlayMusic", &SoundManager::PlayMusic);
    r.op("SoundOn", &SoundManager::SoundOn);
    r.op("SoundOff", &SoundManager::SoundOff);
    r.op("PlaySingle", &SoundManager::PlaySingle);
    r.op("RandomizeSfx", &SoundManager::RandomizeSfx);
    r.op("SetSound", &SoundManager::SetSound);
    r.op("PauseMusic", &SoundManager::PauseMusic);
    r.op("ResumeMusic", &SoundManager::ResumeMusic);
    r.op("PlayGetSound", &SoundManager::PlayGetSound);
    r.op("PlayDropSound", &SoundManager::PlayDropSound);
    r.op("PlayUnlockSound", &SoundManager::PlayUnlockSound);
    r.op("PlayUpgradeSound", &SoundManager::PlayUpgradeSound);
    r.op("PlayWinSound", &SoundManager::PlayWinSound);
    r.op("PlayMoneySound", &SoundManager::PlayMoneySound);
}

} // namespace bw
