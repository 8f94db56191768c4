/*
 * Moves a walker along straight lines by blending from its starting position to the target with a
 * growing fraction, turning it a little at each step. The fraction comes from elapsed frame time
 * in timedWalk and from a fixed share per physics step in physicsWalk. walkOut chains two physics
 * walks and then schedules the walker's destruction, so a routine stopped earlier leaves the
 * walker alive.
 */
#include "sales/CustomerWalk.h"

#include "platform/Animator.h"
#include "platform/Component.h"
#include "platform/MathUtil.h"
#include "platform/Transform.h"
#include "platform/World.h"
#include "sales/SalesLayout.h"

#include <glm/gtc/constants.hpp>

namespace bw::customerWalk {

using platform::Routine;

namespace {

constexpr float destroyAfterLeavingSeconds = 5.0f;
constexpr float radiansToDegrees = 180.0f / glm::pi<float>();

} // namespace

float speedStep(glm::vec3 from, glm::vec3 to, float stepSeconds) {
    const float distance = glm::length(to - from);
    // A walk of almost no length would divide by zero; 2 is past the end, so physicsWalk stops
    // after one step. Were the speed 2, a distance of 10 and steps of 0.02 s would give 0.004, or
    // about 250 steps.
    return distance > 1e-6f ? customerWalkSpeed / distance * stepSeconds : 2.0f;
}

void turnTowards(platform::Transform& transform, glm::vec3 target, float deltaSeconds) {
    const glm::vec3 toTarget = target - transform.position();
    // A zero vector has no direction and cannot be normalized.
    if (glm::dot(toTarget, toTarget) < 1e-10f) return;
    const glm::quat wanted = platform::quatLookRotation(glm::normalize(toTarget));
    transform.setLocalRotation(
        platform::quatRotateTowards(transform.localRotation(), wanted, deltaSeconds * radiansToDegrees));
}

Routine timedWalk(platform::Component& walker, glm::vec3 target, float durationSeconds) {
    platform::Transform& transform = walker.transform();
    const glm::vec3 start = transform.localPosition();
    double t = 0.0;
    // Places the walker before adding the frame's time: with 1 s and frames of 0.25 s the
    // fractions are 0, 0.25, 0.5 and 0.75, and the line after the loop covers the rest.
    do {
        const float dt = walker.time().deltaTime();
        turnTowards(transform, target, dt);
        const float fraction = platform::clamp01(static_cast<float>(t / durationSeconds));
        transform.setLocalPosition(glm::mix(start, target, fraction));
        t += dt;
        co_await platform::nextFrame();
    } while (t < durationSeconds);
    transform.setLocalPosition(target);
}

Routine physicsWalk(platform::Component& walker, glm::vec3 target) {
    platform::Transform& transform = walker.transform();
    const glm::vec3 start = transform.localPosition();
    const float stepSeconds = walker.time().fixedDeltaTime();
    const float step = speedStep(start, target, stepSeconds);
    float t = 0.0f;
    do {
        turnTowards(transform, target, stepSeconds);
        // Advances before placing, so the first step already moves. A step of 0.4 gives 0.4, 0.8
        // and 1.2, the last clamped to 1.
        t += step;
        transform.setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        co_await platform::fixedStep();
    } while (t <= 1.0f);
    transform.setLocalPosition(target);
}

platform::Animator* animatorOf(const platform::Component& walker, const platform::Handle<platform::Animator>& kept) {
    if (platform::Animator* a = kept.get()) return a;
    return walker.getComponentInChildren<platform::Animator>(true);
}

void hold(platform::Animator* animator) {
    if (animator == nullptr) return;
    animator->SetFloat("WalkingSpeed", 0.0f);
    animator->SetTrigger("Holding");
}

Routine walkOut(platform::Component& walker, platform::Animator* animator, glm::vec3 doorPos, bool isReverse) {
    if (animator != nullptr) animator->SetFloat("WalkingSpeed", 1.0f);
    co_await physicsWalk(walker, doorPos);
    const float u = walker.random().range(-1.0f, 1.0f);
    // Starts from the door, since the first walk ends exactly on doorPos.
    co_await physicsWalk(walker, leavingFarPoint(walker.transform().localPosition(), isReverse, u));
    walker.world().destroy(walker.gameObject(), destroyAfterLeavingSeconds);
}

} // namespace bw::customerWalk
