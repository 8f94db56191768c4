/*
 * Adds a frame-time-scaled turn each update: (0, 90, 0) at speed 2 turns 3.6 degrees in 0.02 s.
 */
#include "fx/Rotate.h"

#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

void Rotate::update() {
    transform().rotate(eulerAngles * speed * time().deltaTime());
}

} // namespace bw

using bw::Rotate;

BW_REGISTER_COMPONENT(Rotate) {
    r.field("speed", &Rotate::speed);
    r.field("eulerAngles", &Rotate::eulerAngles);
}
