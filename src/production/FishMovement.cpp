/*
 * Swims one fish between random points near its home spot and changes its size when told to. start
 * records the home spot before GetNewPos first picks a target around it, and update then closes in
 * on that target frame by frame. Appear and Disappear share isDisappear, which freezes the
 * swimming, and each cancels the other's scaling routine before starting its own.
 */
#include "production/FishMovement.h"

#include "platform/MathUtil.h"
#include "platform/Random.h"
#include "platform/Reflection.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/World.h"

namespace bw {

namespace {
constexpr float arrivedDistance = 0.001f;
constexpr float growSpeed = 0.5f;
} // namespace

void FishMovement::start() {
    startPos = transform().localPosition();
    // Invisible until its pool starts (unless the pool already started it).
    if (!appeared_) transform().setLocalScale(glm::vec3(0.0f));
    GetNewPos();
}

void FishMovement::GetNewPos() {
    platform::Random& random = world().random();
    // A target lies within radius of home: with 0.25, two targets are at most 0.5 apart, a swim of
    // 10 s at the slowest 0.05 per second.
    targetPos = startPos + random.insideUnitSphere() * radius;
    moveSpeed = random.range(0.05f, 0.08f);
}

void FishMovement::update() {
    if (isDisappear) return;
    const glm::vec3 at = transform().localPosition();
    if (glm::distance(at, targetPos) < arrivedDistance) {
        GetNewPos();
        return;
    }
    transform().setLocalPosition(platform::moveTowards(at, targetPos, moveSpeed * time().deltaTime()));
}

void FishMovement::Appear() {
    isDisappear = false;
    appeared_ = true;
    stopAllRoutines();
    startRoutine(scaleTo(glm::vec3(0.0f), orignalScale));
}

void FishMovement::Disappear() {
    stopAllRoutines();
    startRoutine(scaleTo(orignalScale, glm::vec3(0.0f)));
    isDisappear = true;
}

platform::Routine FishMovement::scaleTo(glm::vec3 from, glm::vec3 to) {
    // t grows by 1.5 per second, so a full change takes about 0.67 s. The last step may overshoot,
    // say from 0.98 to 1.01, and the clamp makes it land exactly on `to`.
    for (float t = 0.0f; t <= 1.0f;) {
        t += time().deltaTime() * growSpeed * 3.0f;
        transform().setLocalScale(glm::mix(from, to, platform::clamp01(t)));
        co_await platform::nextFrame();
    }
}

} // namespace bw

using bw::FishMovement;

BW_REGISTER_COMPONENT(FishMovement) {
    r.field("startPos", &FishMovement::startPos);
    r.field("targetPos", &FishMovement::targetPos);
    r.field("moveSpeed", &FishMovement::moveSpeed);
    r.field("radius", &FishMovement::radius);
    r.field("orignalScale", &FishMovement::orignalScale);
    r.field("isDisappear", &FishMovement::isDisappear);
    r.op("Appear", &FishMovement::Appear);
    r.op("Disappear", &FishMovement::Disappear);
    r.op("GetNewPos", &FishMovement::GetNewPos);
}
