/*
 * Steps a local position toward one of two targets each frame, dwells there for waitTime, then
 * flips IsPushing so the other target is used. Enabling fixes the targets, and updating only reads
 * them, so changed axis settings take effect at the next enable.
 */
#include "fx/Mover.h"

#include "platform/Reflection.h"
#include "platform/World.h"

namespace bw {

namespace {
constexpr float arrivalDistance = 0.001f;

// Returns the target itself once it is within one step, so the move cannot overshoot: 0.05 left
// with a step of 0.1 lands exactly. The zero-length test also keeps the division below valid.
glm::vec3 moveTowards(glm::vec3 from, glm::vec3 to, float maxStep) {
    const glm::vec3 d = to - from;
    const float length = glm::length(d);
    if (length <= maxStep || length <= 0.0f) return to;
    return from + d / length * maxStep;
}
} // namespace

void Mover::onEnable() {
    // Both targets start from the current position, so an axis that is not enabled stays where it
    // was.
    targetPos = transform().localPosition();
    targetPos_2 = targetPos;
    if (LeftAndRight) {
        targetPos.x = tagetX;
        targetPos_2.x = targetX_2;
    }
    if (UpAndDown) {
        targetPos.y = tagetY;
        targetPos_2.y = tagetY_2;
    }
    if (Forward) {
        targetPos.z = tagetZ;
        targetPos_2.z = tagetZ_2;
    }
}

void Mover::update() {
    if (!UpAndDown && !LeftAndRight && !Forward) return;
    const float dt = time().deltaTime();
    if (startDelay > 0.0f) {
        startDelay -= dt;
        return;
    }
    const glm::vec3 target = IsPushing ? targetPos : targetPos_2;
    const glm::vec3 position = transform().localPosition();
    if (glm::length(target - position) <= arrivalDistance) {
        // Waiting uses whole frames; even with waitTime 0 the frame that flips the direction does
        // not move.
        currentWaitingTime += dt;
        if (currentWaitingTime >= waitTime) {
            currentWaitingTime = 0.0f;
            IsPushing = !IsPushing;
        }
        return;
    }
    transform().setLocalPosition(moveTowards(position, target, (IsPushing ? pushSpeed : unPushSpeed) * dt));
}

} // namespace bw

using bw::Mover;

BW_REGISTER_COMPONENT(Mover) {
    r.field("targetPos", &Mover::targetPos);
    r.field("targetPos_2", &Mover::targetPos_2);
    r.field("IsPushing", &Mover::IsPushing);
    r.field("tagetX", &Mover::tagetX);
    r.field("targetX_2", &Mover::targetX_2);
    r.field("tagetY", &Mover::tagetY);
    r.field("tagetY_2", &Mover::tagetY_2);
    r.field("tagetZ", &Mover::tagetZ);
    r.field("tagetZ_2", &Mover::tagetZ_2);
    r.field("waitTime", &Mover::waitTime);
    r.field("currentWaitingTime", &Mover::currentWaitingTime);
    r.field("pushSpeed", &Mover::pushSpeed);
    r.field("unPushSpeed", &Mover::unPushSpeed);
    r.field("startDelay", &Mover::startDelay);
    r.field("UpAndDown", &Mover::UpAndDown);
    r.field("LeftAndRight", &Mover::LeftAndRight);
    r.field("Forward", &Mover::Forward);
}
