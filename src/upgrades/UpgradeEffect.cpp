/*
 * Puts an announcement's text over a character and keeps it there by copying the target's raised
 * position on every late update.
 */
#include "upgrades/UpgradeEffect.h"

#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/TextLabel.h"
#include "platform/World.h"

namespace bw {

void UpgradeEffect::SetTargetAndText(platform::Handle<platform::GameObject> newTarget, std::string text) {
    if (platform::TextLabel* label = tipText.get()) label->text = std::move(text);
    target = newTarget;
    // Moves the text now rather than at the next late pass, so it starts over its new target.
    lateUpdate();
}

// After the update pass, so that it follows a character that moved this frame.
void UpgradeEffect::lateUpdate() {
    // Once the target is gone the text stays where it last was.
    if (const platform::GameObject* t = target.get())
        transform().setPosition(t->transform().position() + 2.0f * platform::vecUp);
}

} // namespace bw

using bw::UpgradeEffect;

BW_REGISTER_COMPONENT(UpgradeEffect) {
    r.field("tipText", &UpgradeEffect::tipText);
    r.field("target", &UpgradeEffect::target);
    r.op("SetTargetAndText", &UpgradeEffect::SetTargetAndText);
}
