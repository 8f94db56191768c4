/*
 * Replays a scale-up from nothing each time the component is enabled.
 */
#include "production/WheatAppear.h"

#include "fx/PopEffect.h"
#include "platform/Reflection.h"
#include "platform/Transform.h"

namespace bw {

namespace {
constexpr float popSpeed = 2.0f;
}

void WheatAppear::onEnable() {
    Appear();
}

void WheatAppear::Appear() {
    transform().setLocalScale(glm::vec3(0.0f));
    // Ends a pop still under way, so two routines never drive the scale together.
    stopAllRoutines();
    startRoutine(popScale(&transform(), &time(), popSpeed));
}

} // namespace bw

using bw::WheatAppear;

BW_REGISTER_COMPONENT(WheatAppear) {
    r.op("Appear", &WheatAppear::Appear);
}
