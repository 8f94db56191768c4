/*
 * Walks one VIP in and out of the shop. EnterFactory starts a routine that goes to pointA, then to
 * pointB, marks the VIP Ready and calls VIP_Ready on the point it was given. Leave may cut that
 * routine short at either leg and starts the way out instead. The two routines share doorPos,
 * which the entry stores and the exit reads.
 */
#include "sales/VIPCustomer.h"

#include "platform/Animator.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "sales/CustomerWalk.h"
#include "sales/VIPPoint.h"

namespace bw {

using platform::Routine;

namespace {

constexpr float doorWalkSeconds = 2.0f;
constexpr float counterWalkSeconds = 5.0f;

} // namespace

void VIPCustomer::start() {
    animator = ownAnimator();
}

void VIPCustomer::EnterFactory(glm::vec3 pointA, glm::vec3 pointB, platform::Handle<VIPPoint> Vpoint) {
    startRoutine(EnterFactoryCoro(pointA, pointB, Vpoint));
}

void VIPCustomer::Hold() {
    customerWalk::hold(ownAnimator());
}

void VIPCustomer::Leave() {
    customerStatus = CustomerStatus::Done;
    // Has to come before startRoutine, or it would stop the way out as well. An entry left running
    // would still call VIP_Ready for a VIP that is already leaving.
    stopAllRoutines();
    startRoutine(FakeMovingCoro());
}

Routine VIPCustomer::EnterFactoryCoro(glm::vec3 pointA, glm::vec3 pointB, platform::Handle<VIPPoint> vIPPoint) {
    if (platform::Animator* a = ownAnimator()) {
        a->ResetTrigger("Idle");
        a->SetTrigger("Walking");
    }
    // Stored before the first wait, so that a Leave in the middle of the entry already has its
    // exit.
    doorPos = pointA;
    co_await customerWalk::timedWalk(*this, pointA, doorWalkSeconds);
    co_await customerWalk::timedWalk(*this, pointB, counterWalkSeconds);
    customerStatus = CustomerStatus::Ready;
    setTrigger("Idle");
    // The handle is resolved only after both walks, since the point may have gone in the meantime.
    if (VIPPoint* point = vIPPoint.get()) point->VIP_Ready();
}

Routine VIPCustomer::FakeMovingCoro() {
    // A VIP always leaves towards world +z (the far point of a reversed shop floor), whichever way its
    // shop floor faces.
    co_await customerWalk::walkOut(*this, ownAnimator(), doorPos, true);
}

platform::Animator* VIPCustomer::ownAnimator() {
    return customerWalk::animatorOf(*this, animator);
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
