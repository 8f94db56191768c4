#include "sales/VIPCustomer.h"

#include "platform/Animator.h"
#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "sales/SalesLayout.h"
#include "sales/VIPPoint.h"

#include <glm/gtc/constants.hpp>

namespace bw {

using platform::Routine;

namespace {

constexpr float doorWalkSeconds = 2.0f;
constexpr float counterWalkSeconds = 5.0f;
constexpr float destroyAfterLeavingSeconds = 5.0f;
constexpr float radiansToDegrees = 180.0f / glm::pi<float>();

} // namespace

void VIPCustomer::start() {
    animator = ownAnimator();
}

void VIPCustomer::EnterFactory(glm::vec3 pointA, glm::vec3 pointB, platform::Handle<VIPPoint> Vpoint) {
    startRoutine(EnterFactoryCoro(pointA, pointB, Vpoint));
}

void VIPCustomer::Hold() {
    if (platform::Animator* a = ownAnimator()) {
        a->SetFloat("WalkingSpeed", 0.0f);
        a->SetTrigger("Holding");
    }
}

void VIPCustomer::Leave() {
    customerStatus = CustomerStatus::Done;
    stopAllRoutines();
    startRoutine(FakeMovingCoro());
}

Routine VIPCustomer::EnterFactoryCoro(glm::vec3 pointA, glm::vec3 pointB, platform::Handle<VIPPoint> vIPPoint) {
    if (platform::Animator* a = ownAnimator()) {
        a->ResetTrigger("Idle");
        a->SetTrigger("Walking");
    }
    doorPos = pointA;
    co_await timedWalk(pointA, doorWalkSeconds);
    co_await timedWalk(pointB, counterWalkSeconds);
    customerStatus = CustomerStatus::Ready;
    setTrigger("Idle");
    if (VIPPoint* point = vIPPoint.get()) point->VIP_Ready();
}

Routine VIPCustomer::FakeMovingCoro() {
    if (platform::Animator* a = ownAnimator()) a->SetFloat("WalkingSpeed", 1.0f);
    co_await physicsWalk(doorPos);
    const float u = random().range(-1.0f, 1.0f);
    // A VIP always leaves towards world +z (the far point of a reversed shop floor), whichever way its
    // shop floor faces.
    co_await physicsWalk(leavingFarPoint(transform().localPosition(), true, u));
    world().destroy(gameObject(), destroyAfterLeavingSeconds);
}

Routine VIPCustomer::timedWalk(glm::vec3 target, float durationSeconds) {
    const glm::vec3 start = transform().localPosition();
    double t = 0.0;
    do {
        const float dt = time().deltaTime();
        turnTowards(target, dt);
        transform().setLocalPosition(
            glm::mix(start, target, platform::clamp01(static_cast<float>(t / durationSeconds))));
        t += dt;
        co_await platform::nextFrame();
    } while (t < durationSeconds);
    transform().setLocalPosition(target);
}

Routine VIPCustomer::physicsWalk(glm::vec3 target) {
    const glm::vec3 start = transform().localPosition();
    const float stepSeconds = time().fixedDeltaTime();
    const float distance = glm::length(target - start);
    const float step = distance > 1e-6f ? customerWalkSpeed / distance * stepSeconds : 2.0f;
    float t = 0.0f;
    do {
        turnTowards(target, stepSeconds);
        t += step;
        transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        co_await platform::fixedStep();
    } while (t <= 1.0f);
    transform().setLocalPosition(target);
}

void VIPCustomer::turnTowards(glm::vec3 target, float deltaSeconds) {
    const glm::vec3 toTarget = target - transform().position();
    if (glm::dot(toTarget, toTarget) < 1e-10f) return;
    const glm::quat wanted = platform::quatLookRotation(glm::normalize(toTarget));
    transform().setLocalRotation(
        platform::quatRotateTowards(transform().localRotation(), wanted, deltaSeconds * radiansToDegrees));
}

platform::Animator* VIPCustomer::ownAnimator() {
    if (platform::Animator* a = animator.get()) return a;
    return getComponentInChildren<platform::Animator>(true);
}

void VIPCustomer::setTrigger(const char* name) {
    if (platform::Animator* a = ownAnimator()) a->SetTrigger(name);
}

BW_REGISTER_COMPONENT(VIPCustomer) {
    r.field("customerStatus", &VIPCustomer::customerStatus);
    r.field("doorPos", &VIPCustomer::doorPos);
    r.op("EnterFactory", &VIPCustomer::EnterFactory);
    r.op("Hold", &VIPCustomer::Hold);
    r.op("Leave", &VIPCustomer::Leave);
}

} // namespace bw
