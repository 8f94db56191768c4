/*
 * Waits, then activates one flag and pops it up, in a routine started for each valid index.
 */
#include "core/WinControl.h"

#include "fx/PopEffect.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

namespace {
constexpr float flagPopSpeed = 2.0f;
constexpr float flagDelaySeconds = 1.5f;
} // namespace

void WinControl::ShowFlag(std::int32_t index) {
    // An index outside the list is ignored: with 5 flags, 0 to 4 are accepted.
    if (index < 0 || index >= static_cast<std::int32_t>(Flags.size())) return;
    startRoutine(flagPop(Flags[static_cast<std::size_t>(index)], flagPopSpeed));
}

platform::Routine WinControl::flagPop(platform::Handle<platform::GameObject> flag, float speed) {
    co_await platform::seconds(flagDelaySeconds);
    // Resolved only after the wait, since the object may be gone by then.
    platform::GameObject* go = flag.get();
    if (go == nullptr) co_return;
    go->setActive(true);
    co_await popScale(&go->transform(), &time(), speed);
}

} // namespace bw

using bw::WinControl;

BW_REGISTER_COMPONENT(WinControl) {
    r.field("Flags", &WinControl::Flags);
    r.op("ShowFlag", &WinControl::ShowFlag);
}
