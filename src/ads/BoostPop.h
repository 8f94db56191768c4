#pragma once
// The pop of the boost objects (briefcase, balloon spot): three phases blending the local scale to
// (0.9, 1.2, 0.9), then (1.1, 0.9, 1.1), then to (1, 1, 1) when appearing or to (0, 0, 0) when vanishing.
// Each phase advances by frame time x speed x 3, steps at the end of each frame and ends on the first
// frame its parameter exceeds 1. Stops early if the object goes away.

#include "platform/Handle.h"
#include "platform/Routine.h"

namespace bw::platform {
class Time;
class Transform;
} // namespace bw::platform

namespace bw {

platform::Routine boostPop(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                           bool vanish);

} // namespace bw
