#include "core/FactoryHud.h"

#include "core/BuyZone.h"
#include "core/FactoryNames.h"
#include "core/LevelManger.h"
#include "platform/Reflection.h"
#include "platform/UiRect.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include <algorithm>

namespace bw {

using platform::GameObject;

namespace {

void setText(const FactoryHud::ObjectRef& ref, const std::string& text) {
    const GameObject* go = ref.get();
    if (go == nullptr) return;
    if (platform::UiText* label = go->getComponent<platform::UiText>()) label->text = text;
}

} // namespace

float FactoryHud::progress() const {
    if (zoneCount <= 0) return 0.0f;
    return std::clamp(static_cast<float>(zonesPaid) / static_cast<float>(zoneCount), 0.0f, 1.0f);
}

void FactoryHud::start() {
    setText(NameText, factoryTitle(world().activeSceneBuildIndex()));
    update();
}

// A zone of the sequence is paid once the level manager has unlocked something after it: the objects a
// zone unlocks follow it in the sequence, and the next zone among them is the furthest.
void FactoryHud::countZones() {
    zonesPaid = 0;
    zoneCount = 0;
    // The world's index by type: this runs every frame, a walk over every object cost a fifth of a frame.
    const LevelManger* level = world().findObjectOfType<LevelManger>();
    if (level == nullptr) return;
    const auto& sequence = level->UnlockComponents;
    // Which entries are zones is looked up again only for an entry whose object changed: a search of an
    // object's components for every entry of the sequence cost a fortieth of the frame.
    zones_.resize(sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        ZoneEntry& entry = zones_[i];
        if (!entry.seen || !(entry.object == sequence[i])) {
            const GameObject* go = sequence[i].get();
            entry = {sequence[i], go != nullptr ? go->getComponent<BuyZone>() : nullptr, true};
        }
        if (!entry.zone.exists()) continue;
        ++zoneCount;
        if (level->isLevelPassed || static_cast<std::int32_t>(i) < level->unlockIndex) ++zonesPaid;
    }
}

void FactoryHud::update() {
    countZones();
    if (GameObject* fill = ProgressFill.get()) {
        if (auto* rect = fill->getComponent<platform::UiRect>()) rect->anchorMax.x = progress();
    }
    const std::string count = std::to_string(zonesPaid) + "/" + std::to_string(zoneCount);
    if (count != shownCount_) {
        setText(ProgressText, count);
        shownCount_ = count;
    }
}

BW_REGISTER_COMPONENT(FactoryHud) {
    r.field("NameText", &FactoryHud::NameText);
    r.field("ProgressFill", &FactoryHud::ProgressFill);
    r.field("ProgressText", &FactoryHud::ProgressText);
    r.field("zonesPaid", &FactoryHud::zonesPaid);
    r.field("zoneCount", &FactoryHud::zoneCount);
}

} // namespace bw
