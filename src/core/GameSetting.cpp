/*
 * Restores and toggles the sound and vibration switches behind two picture buttons. The truth is
 * kept in the DataManager flags, which hold the off state; at start the pictures are set from
 * them, and each toggle flips its flag, stores it, then updates the picture and the service.
 * Without a DataManager neither the start nor the toggles do anything.
 */
#include "core/GameSetting.h"

#include "core/DataManager.h"
#include "core/SoundManager.h"
#include "platform/Haptics.h"
#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/UiImage.h"
#include "platform/World.h"

namespace bw {
namespace {

// Shows `sprite` on a button: the picture is the sprite of the button's image.
void showSprite(const platform::Handle<platform::GameObject>& button, const std::string& sprite) {
    const platform::GameObject* go = button.get();
    if (go == nullptr) return;
    if (platform::UiImage* image = go->getComponent<platform::UiImage>()) image->sprite = sprite;
}

// The stored number is the off state: 1 means switched off, 0 means on. Without a preferences
// store the choice lives on in DataManager alone.
void storeSwitch(platform::World& world, const char* key, bool off) {
    if (platform::PrefsStore* prefs = world.services().prefs) prefs->setInt(key, off ? 1 : 0);
}

} // namespace

// Handles just the off cases; with a flag clear, the button keeps the picture the scene gave it.
// Haptics is disabled here as well, while for sound this method changes the picture alone.
void GameSetting::start() {
    const DataManager* data = DataManager::instance.get();
    if (data == nullptr) return;
    if (data->m_isVibrationOff) {
        if (platform::Haptics* haptics = world().services().haptics) haptics->setEnabled(false);
        showSprite(VibrationButton, VibrationOffSprite);
    }
    if (data->m_isSoundOff) showSprite(SoundButton, SoundOffSprite);
}

void GameSetting::SoundBtnToggle() {
    DataManager* data = DataManager::instance.get();
    if (data == nullptr) return;
    // The flag is flipped first because the store and the branch below read the new value: false
    // becomes true, 1 is stored and the off picture appears.
    data->m_isSoundOff = !data->m_isSoundOff;
    storeSwitch(world(), "Sound", data->m_isSoundOff);
    SoundManager* sound = SoundManager::instance.get();
    if (data->m_isSoundOff) {
        showSprite(SoundButton, SoundOffSprite);
        if (sound != nullptr) sound->SoundOff();
    } else {
        showSprite(SoundButton, SoundOnSprite);
        if (sound != nullptr) sound->SoundOn();
    }
}

void GameSetting::VibrationBtnToggle() {
    DataManager* data = DataManager::instance.get();
    if (data == nullptr) return;
    data->m_isVibrationOff = !data->m_isVibrationOff;
    storeSwitch(world(), "Vibration", data->m_isVibrationOff);
    // The service may be absent; the flag, the stored value and the picture change all the same.
    platform::Haptics* haptics = world().services().haptics;
    if (data->m_isVibrationOff) {
        showSprite(VibrationButton, VibrationOffSprite);
        if (haptics != nullptr) haptics->setEnabled(false);
    } else {
        showSprite(VibrationButton, VibrationOnSprite);
        if (haptics != nullptr) haptics->setEnabled(true);
    }
}

BW_REGISTER_COMPONENT(GameSetting) {
    r.field("SoundButton", &GameSetting::SoundButton);
    r.field("VibrationButton", &GameSetting::VibrationButton);
    r.field("SoundOnSprite", &GameSetting::SoundOnSprite);
    r.field("SoundOffSprite", &GameSetting::SoundOffSprite);
    r.field("VibrationOnSprite", &GameSetting::VibrationOnSprite);
    r.field("VibrationOffSprite", &GameSetting::VibrationOffSprite);
    r.op("SoundBtnToggle", &GameSetting::SoundBtnToggle);
    r.op("VibrationBtnToggle", &GameSetting::VibrationBtnToggle);
}

} // namespace bw
