/*
 * Keeps two on/off display choices in the preferences store and mirrors them in two labels. A
 * toggle writes the flipped value, then both labels are read back from the store, as they are at
 * start and on every update; no copy is held here that could fall out of step.
 */
#include "core/DisplaySetting.h"

#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/UiText.h"
#include "platform/World.h"

namespace bw {
namespace {

// An empty handle or an object without a UiText is passed over, so either label may be left unset.
void showState(const platform::Handle<platform::GameObject>& label, bool on) {
    const platform::GameObject* go = label.get();
    if (go == nullptr) return;
    if (platform::UiText* text = go->getComponent<platform::UiText>()) text->text = on ? "ON" : "OFF";
}

} // namespace

void DisplaySetting::start() {
    showStates();
}

// F11 changes the stored key behind the panel's back; the labels follow while the panel is open.
void DisplaySetting::update() {
    showStates();
}

void DisplaySetting::showStates() {
    const platform::PrefsStore* prefs = world().services().prefs;
    if (prefs == nullptr) return;
    showState(FullScreenText, prefs->getInt(fullScreenKey, 0) == 1);
    showState(FpsText, prefs->getInt(showFpsKey, 0) == 1);
}

void DisplaySetting::toggle(const char* key) {
    platform::PrefsStore* prefs = world().services().prefs;
    if (prefs == nullptr) return;
    // Only 1 counts as on: 1 turns into 0, while 0, a missing key or a stray 5 turns into 1.
    prefs->setInt(key, prefs->getInt(key, 0) == 1 ? 0 : 1);
    showStates();
}

void DisplaySetting::FullScreenToggle() {
    toggle(fullScreenKey);
}

void DisplaySetting::FpsToggle() {
    toggle(showFpsKey);
}

BW_REGISTER_COMPONENT(DisplaySetting) {
    r.field("FullScreenText", &DisplaySetting::FullScreenText);
    r.field("FpsText", &DisplaySetting::FpsText);
    r.op("FullScreenToggle", &DisplaySetting::FullScreenToggle);
    r.op("FpsToggle", &DisplaySetting::FpsToggle);
}

} // namespace bw
