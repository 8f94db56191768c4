#include "fx/AppearScript.h"

#include "fx/PopEffect.h"
#include "platform/ByName.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

namespace {
constexpr float popSpeed = 2.0f;

platform::Component* machineOf(platform::GameObject& go) {
    return platform::byName::component(go, "MachineController");
}

platform::Component* inputOf(platform::GameObject& go) {
    return platform::byName::componentInChildren(go, "Receiver", true);
}

bool needsInput(platform::Component& machine) {
    const auto v = platform::byName::get(&machine, "isRequiredInput");
    return v && v->is_boolean() && v->get<bool>();
}
} // namespace

void AppearScript::onEnable() {
    orignalDirection = transform().localScale().x;
    transform().setLocalScale(glm::vec3(0.0f));
    if (platform::Component* machine = machineOf(gameObject())) platform::byName::call(machine, "SetReceiver");
    startRoutine(popIn());
}

platform::Routine AppearScript::popIn() {
    platform::Component* machine = machineOf(gameObject());
    const bool withInput = machine != nullptr && needsInput(*machine);
    if (withInput) {
        if (platform::Component* input = inputOf(gameObject())) platform::byName::set(input, "inEffect", true);
    }
    co_await popScale(&transform(), &time(), popSpeed, orignalDirection);
    machine = machineOf(gameObject());
    if (machine != nullptr) {
        machine->setEnabled(true);
        if (withInput) {
            if (platform::Component* input = inputOf(gameObject())) platform::byName::set(input, "inEffect", false);
        }
    }
    if (platform::Component* zone = platform::byName::component(gameObject(), "BuyerZone")) zone->setEnabled(true);
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Success);
}

void AppearScript::SetAllCollidersStatus(bool active) {
    for (platform::Component* c : gameObject().getComponentsInChildren<platform::Component>(true)) {
        const platform::TypeInfo* collider = platform::Registry::instance().find("Collider");
        if (collider != nullptr && c->typeInfo() != nullptr && c->typeInfo()->isA(*collider)) c->setEnabled(active);
    }
}

} // namespace bw

using bw::AppearScript;

BW_REGISTER_COMPONENT(AppearScript) {
    r.field("orignalDirection", &AppearScript::orignalDirection);
    r.op("SetAllCollidersStatus", &AppearScript::SetAllCollidersStatus);
}
