#pragma once

#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <vector>

namespace bw::platform {
class Time;
class Transform;
} // namespace bw::platform

namespace bw {

/// One blend step of a pop phase: the parameter grows by frame time x speed x 3.
inline float popStep(float t, float frameSeconds, float speed) {
    return t + frameSeconds * speed * 3.0f;
}

/// A pop through phases: the local scale blends from where it is to each goal in turn, each phase stepping
/// once per frame at the end of the frame and ending on the first frame its parameter exceeds 1. Stops early
/// if the object goes away.
platform::Routine popThrough(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                             std::vector<glm::vec3> goals);

/// The three-phase pop of appearing objects: the local scale blends to (0.9 d, 1.2, 0.9), then to
/// (1.1 d, 0.9, 1.1), then to (d, 1, 1), where d keeps a mirrored object mirrored; or, when disappearing,
/// in one phase to 0. Each phase steps once per frame at the end of the frame and ends on the first frame
/// its parameter exceeds 1. Stops early if the object goes away.
platform::Routine popScale(platform::Handle<platform::Transform> target, const platform::Time* time, float speed,
                           float direction = 1.0f, bool disappear = false);

/// The appear pop's first two phases, then down to nothing: a spot's model or a boost bouncing away.
platform::Routine popAway(platform::Handle<platform::Transform> target, const platform::Time* time, float speed);

} // namespace bw
