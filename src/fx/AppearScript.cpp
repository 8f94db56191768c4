/*
 * Plays a scale-up when the object is enabled, and holds back its machine's input and the success
 * haptic until that ends. onEnable stores the x scale and collapses the object, then popIn runs
 * over time and finishes by enabling the machine and buyer zone found on the same object.
 */
#include "fx/AppearScript.h"

#include "fx/PopEffect.h"
#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Haptics.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "production/MachineController.h"
#include "production/Receiver.h"
#include "sales/BuyerZone.h"

namespace bw {

namespace {
constexpr float popSpeed = 2.0f;

// Whether the object's machine takes input items (it has an input that must refuse them while popping in).
bool needsInput(const platform::GameObject& go) {
    const MachineController* machine = go.getComponent<MachineController>();
    return machine != nullptr && machine->isRequiredInput;
}

void setInputInEffect(const platform::GameObject& go, bool inEffect) {
    // Searches inactive children too and changes a single Receiver; without one nothing happens.
    if (Receiver* input = go.getComponentInChildren<Receiver>(true)) input->inEffect = inEffect;
}
} // namespace

void AppearScript::onEnable() {
    // Must be read before the next line zeroes the scale; popIn passes it on to popScale.
    orignalDirection = transform().localScale().x;
    transform().setLocalScale(glm::vec3(0.0f));
    if (MachineController* machine = getComponent<MachineController>()) machine->SetReceiver();
    startRoutine(popIn());
}

platform::Routine AppearScript::popIn() {
    // Decided once, before the wait, so the flag is cleared only if this routine set it.
    const bool withInput = needsInput(gameObject());
    if (withInput) setInputInEffect(gameObject(), true);
    co_await popScale(&transform(), &time(), popSpeed, orignalDirection);
    if (MachineController* popped = getComponent<MachineController>()) {
        popped->setEnabled(true);
        if (withInput) setInputInEffect(gameObject(), false);
    }
    if (BuyerZone* zone = getComponent<BuyerZone>()) zone->setEnabled(true);
    if (platform::Haptics* haptics = world().services().haptics) haptics->play(platform::HapticPreset::Success);
}

void AppearScript::SetAllCollidersStatus(bool active) {
    for (platform::Collider* c : gameObject().getComponentsInChildren<platform::Collider>(true)) c->setEnabled(active);
}

} // namespace bw

using bw::AppearScript;

BW_REGISTER_COMPONENT(AppearScript) {
    r.field("orignalDirection", &AppearScript::orignalDirection);
    r.op("SetAllCollidersStatus", &AppearScript::SetAllCollidersStatus);
}
