#pragma once
// The glide of a received item onto where it is kept: a customer's arms, a VIP's arms, a truck's bed.

#include "platform/GameObject.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

namespace bw {

/// Slides `item` in its parent's space from where it stands to `target` at `speed` units a second, one
/// step of `stepSeconds` per physics step, and leaves it exactly on `target`. Ends early, where it is, if the
/// item goes away. Awaited by the receiving component's own routine, which then goes on in the same step.
platform::Routine glideItem(platform::Handle<platform::GameObject> item, glm::vec3 target, float speed,
                            float stepSeconds);

} // namespace bw
