#pragma once
// Receiver of the walking animation's footstep events on the animated body. The events only need a
// receiver; the two effects are scene references kept for the body's look.

#include "platform/Component.h"
#include "platform/Handle.h"

namespace bw {

class FootStepsControl final : public platform::Component {
public:
    platform::Handle<platform::GameObject> LeftStep;  // particle effect under the left foot
    platform::Handle<platform::GameObject> RightStep; // particle effect under the right foot

    void AddLeftStep() {}
    void AddRightStep() {}
};

} // namespace bw
