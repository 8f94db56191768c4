/*
 * Registers the two effect references and the two empty footstep operations so that both can be
 * reached by name.
 */
#include "player/FootStepsControl.h"

#include "platform/Reflection.h"

namespace bw {

BW_REGISTER_COMPONENT(FootStepsControl) {
    r.field("LeftStep", &FootStepsControl::LeftStep);
    r.field("RightStep", &FootStepsControl::RightStep);
    r.op("AddLeftStep", &FootStepsControl::AddLeftStep);
    r.op("AddRightStep", &FootStepsControl::AddRightStep);
}

} // namespace bw
