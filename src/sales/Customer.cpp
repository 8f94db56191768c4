#include "sales/Customer.h"

#include "platform/Animator.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "sales/CustomerPoint.h"
#include "sales/SalesLayout.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>

namespace bw {

using platform::Routine;

namespace {

constexpr float enterSeconds = 3.0f;
constexpr float enterFirstSeconds = 1.0f;
constexpr float meetingSeconds = 2.0f;
constexpr float lineUpSeconds = 2.5f;
constexpr float destroyAfterLeavingSeconds = 5.0f;
constexpr float radiansToDegrees = 180.0f / glm::pi<float>();

// Step of a speed-paced walk for one physics step's length; a walk of no length ends at its first step.
float speedStep(glm::vec3 from, glm::vec3 to, float stepSeconds) {
    const float distance = glm::length(to - from);
    return distance > 1e-6f ? customerWalkSpeed / distance * stepSeconds : 2.0f;
}

} // namespace

void Customer::start() {
    animator = ownAnimator();
    SetOutlook();
}

void Customer::SetOutlook() {
    const int look = random().range(1, outfitLookCount + 1);
    for (int index : outfitSet(look)) EnableObject(index);
    const int skin = random().range(0, 3);
    platform::GameObject* body = _skinnedMeshRenderer.get();
    if (body == nullptr || skin >= static_cast<int>(SkinsMats.size())) return;
    if (auto* renderer = body->getComponent<platform::MeshRenderer>())
        renderer->color = SkinsMats[static_cast<std::size_t>(skin)];
}

void Customer::EnableObject(std::int32_t index) {
    if (index < 0 || index >= static_cast<int>(Outfits.size())) return;
    if (platform::GameObject* part = Outfits[static_cast<std::size_t>(index)].get()) part->setActive(true);
}

void Customer::Hold() {
    if (platform::Animator* a = ownAnimator()) {
        a->SetFloat("WalkingSpeed", 0.0f);
        a->SetTrigger("Holding");
    }
}

void Customer::Leave() {
    customerStatus = CustomerStatus::Done;
    startRoutine(FakeMovingCoro());
}

void Customer::MoveForward() {
    startRoutine(stepWalk(transform().position() + stepForwardOffset));
}

void Customer::MoveTo(glm::vec3 pos, float /*time*/) {
    startRoutine(stepWalk(pos));
}

void Customer::EnterFactory(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine) {
    startRoutine(EnterFactoryCoro(pointA, pointB, isStriaghtLine));
}

void Customer::EnterFactoryFirst(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine) {
    startRoutine(EnterFactoryCoroFirst(pointA, pointB, isStriaghtLine));
}

void Customer::AssignToCustomerPoint(glm::vec3 tarPos, platform::Handle<CustomerPoint> customerPoint) {
    customerStatus = CustomerStatus::Taking;
    startRoutine(AssignToCustomerPointCoro(tarPos, customerPoint));
}

void Customer::LineUp(glm::vec3 pointA) {
    startRoutine(LineUpCoro(pointA));
}

Routine Customer::EnterFactoryCoro(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine) {
    setTrigger("Walking");
    doorPos = pointA;
    co_await timedWalk(pointA, enterSeconds);
    if (!isStriaghtLine) co_await timedWalk(pointB, meetingSeconds);
    faceFinal();
    customerStatus = CustomerStatus::Ready;
    setTrigger("Idle");
}

Routine Customer::EnterFactoryCoroFirst(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine) {
    setTrigger("Walking");
    doorPos = pointA;
    co_await timedWalk(pointA, enterFirstSeconds);
    if (!isStriaghtLine) co_await timedWalk(pointB, meetingSeconds);
    customerStatus = CustomerStatus::Ready;
    setTrigger("Idle");
}

Routine Customer::AssignToCustomerPointCoro(glm::vec3 pointA, platform::Handle<CustomerPoint> customerPoint) {
    resetTrigger("Idle");
    setTrigger("Walking");
    customerStatus = CustomerStatus::Taking;
    co_await frameWalk(pointA);
    faceFinal();
    setTrigger("Idle");
    if (CustomerPoint* point = customerPoint.get()) point->ResetOrder();
}

Routine Customer::LineUpCoro(glm::vec3 pointA) {
    customerStatus = CustomerStatus::LinningUp;
    setTrigger("Walking");
    co_await timedWalk(pointA, lineUpSeconds);
    faceFinal();
    setTrigger("Idle");
}

Routine Customer::FakeMovingCoro() {
    if (platform::Animator* a = ownAnimator()) a->SetFloat("WalkingSpeed", 1.0f);
    co_await physicsWalk(doorPos);
    const float u = random().range(-1.0f, 1.0f);
    co_await physicsWalk(leavingFarPoint(transform().localPosition(), isReverse, u));
    world().destroy(gameObject(), destroyAfterLeavingSeconds);
}

Routine Customer::stepWalk(glm::vec3 target) {
    setTrigger("Walking");
    co_await physicsWalk(target);
    setTrigger("Idle");
}

Routine Customer::timedWalk(glm::vec3 target, float durationSeconds) {
    const glm::vec3 start = transform().localPosition();
    double t = 0.0;
    do {
        const float dt = time().deltaTime();
        turnTowards(target, dt);
        const float fraction = platform::clamp01(static_cast<float>(t / durationSeconds));
        transform().setLocalPosition(glm::mix(start, target, fraction));
        t += dt;
        co_await platform::nextFrame();
    } while (t < durationSeconds);
    transform().setLocalPosition(target);
}

Routine Customer::physicsWalk(glm::vec3 target) {
    const glm::vec3 start = transform().localPosition();
    const float stepSeconds = time().fixedDeltaTime();
    const float step = speedStep(start, target, stepSeconds);
    float t = 0.0f;
    do {
        turnTowards(target, stepSeconds);
        t += step;
        transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        co_await platform::fixedStep();
    } while (t <= 1.0f);
    transform().setLocalPosition(target);
}

Routine Customer::frameWalk(glm::vec3 target) {
    const glm::vec3 start = transform().localPosition();
    const float step = speedStep(start, target, time().fixedDeltaTime());
    float t = 0.0f;
    while (t < 1.0f) {
        turnTowards(target, time().deltaTime());
        transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        t += step;
        co_await platform::nextFrame();
    }
    transform().setLocalPosition(target);
}

void Customer::turnTowards(glm::vec3 target, float deltaSeconds) {
    const glm::vec3 toTarget = target - transform().position();
    if (glm::dot(toTarget, toTarget) < 1e-10f) return;
    const glm::quat wanted = platform::quatLookRotation(glm::normalize(toTarget));
    transform().setLocalRotation(
        platform::quatRotateTowards(transform().localRotation(), wanted, deltaSeconds * radiansToDegrees));
}

void Customer::faceFinal() {
    transform().setLocalRotation(isReverse ? platform::quatFromEuler({0.0f, 180.0f, 0.0f}) : platform::quatIdentity);
}

platform::Animator* Customer::ownAnimator() {
    if (platform::Animator* a = animator.get()) return a;
    return getComponentInChildren<platform::Animator>(true);
}

void Customer::setTrigger(const char* name) {
    if (platform::Animator* a = ownAnimator()) a->SetTrigger(name);
}

void Customer::resetTrigger(const char* name) {
    if (platform::Animator* a = ownAnimator()) a->ResetTrigger(name);
}

BW_REGISTER_COMPONENT(Customer) {
    r.field("Outfits", &Customer::Outfits);
    r.field("SkinsMats", &Customer::SkinsMats);
    r.field("_skinnedMeshRenderer", &Customer::_skinnedMeshRenderer);
    r.field("customerStatus", &Customer::customerStatus);
    r.field("isReverse", &Customer::isReverse);
    r.field("doorPos", &Customer::doorPos);
    r.op("SetOutlook", &Customer::SetOutlook);
    r.op("EnableObject", &Customer::EnableObject);
    r.op("Hold", &Customer::Hold);
    r.op("Leave", &Customer::Leave);
    r.op("MoveForward", &Customer::MoveForward);
    r.op("MoveTo", &Customer::MoveTo);
    r.op("EnterFactory", &Customer::EnterFactory);
    r.op("EnterFactoryFirst", &Customer::EnterFactoryFirst);
    r.op("AssignToCustomerPoint", &Customer::AssignToCustomerPoint);
    r.op("LineUp", &Customer::LineUp);
}

} // namespace bw
