/*
 * Moves one customer through a shop visit and gives it a random look. The public methods mostly
 * set a status and start a routine; the routines set the walking trigger, await a walk from
 * customerWalk or frameWalk, and go back to idle. customerStatus tells others how far the visit
 * has come, and doorPos, stored on entry, is where the customer heads when leaving. Starting a
 * routine here does not stop an earlier one, so callers have to order the moves.
 */
#include "sales/Customer.h"

#include "platform/Animator.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "sales/CustomerPoint.h"
#include "sales/CustomerWalk.h"
#include "sales/SalesLayout.h"

#include <algorithm>

namespace bw {

using platform::Routine;

namespace {

constexpr float enterSeconds = 3.0f;
constexpr float enterFirstSeconds = 1.0f;
constexpr float meetingSeconds = 2.0f;
constexpr float lineUpSeconds = 2.5f;

} // namespace

void Customer::start() {
    animator = ownAnimator();
    SetOutlook();
}

void Customer::SetOutlook() {
    const int look = random().range(1, outfitLookCount + 1);
    // Parts are only switched on, never off, so a second call adds its parts to those already
    // showing.
    for (int index : outfitSet(look)) EnableObject(index);
    const int skin = random().range(0, 3);
    platform::GameObject* body = _skinnedMeshRenderer.get();
    // Without a body or a matching entry in SkinsMats the customer keeps its present colour.
    if (body == nullptr || skin >= static_cast<int>(SkinsMats.size())) return;
    if (auto* renderer = body->getComponent<platform::MeshRenderer>())
        renderer->color = SkinsMats[static_cast<std::size_t>(skin)];
}

void Customer::EnableObject(std::int32_t index) {
    // An index outside the outfit list is ignored, so a figure may carry fewer parts than the
    // looks refer to.
    if (index < 0 || index >= static_cast<int>(Outfits.size())) return;
    if (platform::GameObject* part = Outfits[static_cast<std::size_t>(index)].get()) part->setActive(true);
}

void Customer::Hold() {
    customerWalk::hold(ownAnimator());
}

void Customer::Leave() {
    // Set before the walk out begins, so the customer counts as done while still on the way.
    customerStatus = CustomerStatus::Done;
    startRoutine(FakeMovingCoro());
}

void Customer::MoveForward() {
    // The target is fixed at the moment of the call, from the position held then.
    startRoutine(stepWalk(transform().position() + stepForwardOffset));
}

// The time argument has no effect; the walk sets its own pace.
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

// Walks to the entrance in 3 seconds and, outside straight-line shops, on to the meeting point in
// 2 more. Ready is set only on arrival, so the status marks a customer who has stopped.
Routine Customer::EnterFactoryCoro(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine) {
    setTrigger("Walking");
    // Remembered for FakeMovingCoro; an exit without an earlier entry would use whatever doorPos
    // held before.
    doorPos = pointA;
    co_await customerWalk::timedWalk(*this, pointA, enterSeconds);
    if (!isStriaghtLine) co_await customerWalk::timedWalk(*this, pointB, meetingSeconds);
    faceFinal();
    customerStatus = CustomerStatus::Ready;
    setTrigger("Idle");
}

// Same path with a 1 second first leg, and the customer keeps the heading of the walk instead of
// turning to the final facing.
Routine Customer::EnterFactoryCoroFirst(glm::vec3 pointA, glm::vec3 pointB, bool isStriaghtLine) {
    setTrigger("Walking");
    doorPos = pointA;
    co_await customerWalk::timedWalk(*this, pointA, enterFirstSeconds);
    if (!isStriaghtLine) co_await customerWalk::timedWalk(*this, pointB, meetingSeconds);
    customerStatus = CustomerStatus::Ready;
    setTrigger("Idle");
}

Routine Customer::AssignToCustomerPointCoro(glm::vec3 pointA, platform::Handle<CustomerPoint> customerPoint) {
    // Clears an Idle trigger left from an earlier stop, which could otherwise cut the walking
    // animation short.
    resetTrigger("Idle");
    setTrigger("Walking");
    customerStatus = CustomerStatus::Taking;
    co_await frameWalk(pointA);
    faceFinal();
    setTrigger("Idle");
    // The order is reset only once the customer stands at the counter. The handle is resolved
    // after the walk because the counter may have gone in the meantime.
    if (CustomerPoint* point = customerPoint.get()) point->ResetOrder();
}

Routine Customer::LineUpCoro(glm::vec3 pointA) {
    customerStatus = CustomerStatus::LinningUp;
    setTrigger("Walking");
    co_await customerWalk::timedWalk(*this, pointA, lineUpSeconds);
    faceFinal();
    setTrigger("Idle");
}

Routine Customer::FakeMovingCoro() {
    co_await customerWalk::walkOut(*this, ownAnimator(), doorPos, isReverse);
}

Routine Customer::stepWalk(glm::vec3 target) {
    setTrigger("Walking");
    co_await customerWalk::physicsWalk(*this, target);
    setTrigger("Idle");
}

// Interpolates in local space from a fixed start, advancing t by the same step each frame. With a
// step of 0.25 the customer is placed at 0, 0.25, 0.5 and 0.75 of the way, then on the target.
Routine Customer::frameWalk(glm::vec3 target) {
    const glm::vec3 start = transform().localPosition();
    const float step = customerWalk::speedStep(start, target, time().fixedDeltaTime());
    float t = 0.0f;
    while (t < 1.0f) {
        customerWalk::turnTowards(transform(), target, time().deltaTime());
        transform().setLocalPosition(glm::mix(start, target, platform::clamp01(t)));
        t += step;
        co_await platform::nextFrame();
    }
    // The loop ends before drawing t = 1, so this line is what brings the customer exactly onto
    // the target.
    transform().setLocalPosition(target);
}

// Overrides the heading left by the walk: no rotation normally, a half turn in a reversed shop.
void Customer::faceFinal() {
    transform().setLocalRotation(isReverse ? platform::quatFromEuler({0.0f, 180.0f, 0.0f}) : platform::quatIdentity);
}

platform::Animator* Customer::ownAnimator() {
    return customerWalk::animatorOf(*this, animator);
}

// A customer without an animator still walks and changes status; only the animation is left out.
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
