#include "platform/StoreWarning.h"

#include "platform/PrefsStore.h"
#include "platform/Reflection.h"
#include "platform/UiText.h"
#include "platform/World.h"

namespace bw::platform {

void StoreWarning::update() {
    UiText* text = getComponent<UiText>();
    if (text == nullptr) return;
    const PrefsStore* prefs = world().services().prefs;
    // A world without a store (a test) has nothing to save.
    const bool warn = prefs != nullptr && !prefs->canSave();
    const std::string& wanted = warn ? message : std::string();
    if (text->text != wanted) text->text = wanted;
}

BW_REGISTER_COMPONENT(StoreWarning) {
    r.field("message", &StoreWarning::message);
}

} // namespace bw::platform
