#pragma once
// The walking rules a customer and a VIP customer share: straight walks that turn the walker towards where
// it goes (timed per frame, or at the customers' walking speed per physics step), holding goods up, and the
// walk out of the factory after which the walker is destroyed. The walks run as routines of the walker
// (awaited by its own routines), so they stop with it.

#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

namespace bw::platform {
class Animator;
class Component;
class Transform;
} // namespace bw::platform

namespace bw::customerWalk {

/// The fraction of a walk from `from` to `to` covered in `stepSeconds` at the customers' walking speed; a
/// walk of no length ends at its first step.
float speedStep(glm::vec3 from, glm::vec3 to, float stepSeconds);

/// Turns `transform` towards `target` at one radian a second for `deltaSeconds`; nothing when it stands on
/// the target.
void turnTowards(platform::Transform& transform, glm::vec3 target, float deltaSeconds);

/// Walks `walker` in its parent's space to `target` in `durationSeconds`: per frame, the fraction of the
/// time passed; it ends exactly on the target.
platform::Routine timedWalk(platform::Component& walker, glm::vec3 target, float durationSeconds);

/// Walks `walker` to `target` at the customers' walking speed, one step per physics step; it ends exactly on
/// the target.
platform::Routine physicsWalk(platform::Component& walker, glm::vec3 target);

/// The walker's animation controller: the one it keeps, else the first below it (inactive objects too).
platform::Animator* animatorOf(const platform::Component& walker, const platform::Handle<platform::Animator>& kept);

/// Holds goods up: walking speed 0 and the trigger "Holding" (nothing without a controller).
void hold(platform::Animator* animator);

/// The way out: walking speed 1, a walk back to `doorPos`, then on to the far point of leaving for
/// `isReverse` (leavingFarPoint, spread sideways at random); the walker is destroyed 5 s after it arrives.
platform::Routine walkOut(platform::Component& walker, platform::Animator* animator, glm::vec3 doorPos, bool isReverse);

} // namespace bw::customerWalk
