/*
 * Walks a machine operator along its way points and sets the triggers of its animator. SetWorkPos
 * loads a route and clears isArrive; update then takes one step per frame until currentWayPoint
 * passes the end of walkPos, and arrive runs once to face the machine, start the working pose and
 * report to the MachineController. With isFakeMove, a routine begun in start paces between two
 * points instead, while isArrive, true by default, keeps update idle.
 */
#include "helpers/Worker.h"

#include "platform/Animator.h"
#include "platform/MathUtil.h"
#include "platform/Reflection.h"
#include "platform/SceneRules.h"
#include "platform/World.h"
#include "production/MachineController.h"

#include <glm/gtc/constants.hpp>

#include <string>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

// Compared with a squared length, so it stands for a distance of 0.00001 units.
constexpr float arrivedSquaredDistance = 1e-10f;
constexpr float radiansToDegrees = 180.0f / glm::pi<float>();
// Working poses "Working_1" to "Working_3".
constexpr int fakeWorkingFirst = 1;
constexpr int fakeWorkingEnd = 4; // exclusive
constexpr int fakePauseFirstSeconds = 4;
constexpr int fakePauseEndSeconds = 10; // exclusive

} // namespace

void Worker::start() {
    animator_ = ownAnimator();
    // isFakeMove is tested first: with both flags set the operator paces and aniIndex is not used.
    if (isFakeMove) {
        // The two places stay where the scene put them instead of moving with the operator.
        platform::Transform* parent = transform().parent();
        for (const ObjectRef& ref : {point_1, point_2}) {
            if (GameObject* p = ref.get()) p->transform().setParent(parent);
        }
        startRoutine(FakeMoveCoro());
    } else if (forceOn) {
        triggerWorking(aniIndex);
    }
}

// An empty `_workPos` is allowed: the next update finds no way point left and arrives on the spot.
void Worker::SetWorkPos(std::vector<ObjectRef> _workPos, glm::vec3 rotation, std::int32_t _workPose,
                        ObjectRef _machines) {
    walkPos = std::move(_workPos);
    targetRotation = rotation;
    animationIndex = _workPose;
    TargetMachine = _machines;
    trigger("Walking");
    isArrive = false;
}

// The machine may stop and start within one frame: the latest call wins, so the pending trigger of the
// other pose is dropped before the new one is set.
void Worker::Idle() {
    if (platform::Animator* a = ownAnimator()) {
        for (int n = fakeWorkingFirst; n < fakeWorkingEnd; ++n) a->ResetTrigger("Working_" + std::to_string(n));
        a->SetTrigger("Idle");
    }
}

void Worker::ResumeWork() {
    if (platform::Animator* a = ownAnimator()) a->ResetTrigger("Idle");
    triggerWorking(animationIndex);
}

void Worker::update() {
    if (isArrive) return;
    if (currentWayPoint < static_cast<int>(walkPos.size())) {
        // Filled here for the first way point and after one that is gone; otherwise walkingStep
        // has already loaded the next. Passing over a lost point costs one frame.
        if (!targetWayPoint.exists()) targetWayPoint = walkPos[static_cast<std::size_t>(currentWayPoint)];
        if (GameObject* target = targetWayPoint.get()) {
            walkingStep(target->transform().position(), time().deltaTime());
        } else {
            // A way point that is gone is passed over.
            currentWayPoint += 1;
        }
        return;
    }
    // Set before the call so that arrive runs once per route.
    isArrive = true;
    arrive();
}

void Worker::walkingStep(glm::vec3 target, float deltaSeconds) {
    // Measured before the move, so the step that reaches the target still has a direction to turn
    // to.
    const glm::vec3 toTarget = target - transform().position();
    turnTowards(toTarget, deltaSeconds);
    transform().setPosition(platform::moveTowards(transform().position(), target, walkingSpeed * deltaSeconds));
    const glm::vec3 left = target - transform().position();
    if (glm::dot(left, left) >= arrivedSquaredDistance) return;
    // After the last point the index equals the size of walkPos, which makes the next update
    // arrive.
    currentWayPoint += 1;
    if (currentWayPoint < static_cast<int>(walkPos.size()))
        targetWayPoint = walkPos[static_cast<std::size_t>(currentWayPoint)];
}

void Worker::arrive() {
    transform().setRotation(platform::quatFromEuler(targetRotation));
    triggerWorking(animationIndex);
    // An operator without a machine still takes its pose; it just reports to nobody.
    if (GameObject* machine = TargetMachine.get()) {
        if (MachineController* controller = machine->getComponent<MachineController>())
            controller->WorkerAssigned(&gameObject());
    }
}

Routine Worker::FakeMoveCoro() {
    while (true) {
        // The pairs are copied anew on each round, so a changed point or rotation counts from the
        // next round on.
        for (const auto& [point, rotation] : {std::pair{point_1, rotation_1}, std::pair{point_2, rotation_2}}) {
            trigger("Walking");
            co_await fakeWalk(point);
            transform().setLocalRotation(platform::quatFromEuler(rotation));
            triggerWorking(random().range(fakeWorkingFirst, fakeWorkingEnd));
            co_await platform::seconds(static_cast<float>(random().range(fakePauseFirstSeconds, fakePauseEndSeconds)));
        }
    }
}

// Walks in the parent's space, where the two places were moved at start.
Routine Worker::fakeWalk(ObjectRef point) {
    const GameObject* target = point.get();
    // A lost place ends the walk at once, and the caller goes on with the pose and the pause where
    // the operator stands.
    if (target == nullptr) co_return;
    const glm::vec3 start = transform().localPosition();
    const glm::vec3 goal = target->transform().localPosition();
    const float stepSeconds = time().fixedDeltaTime();
    const float distance = glm::length(goal - start);
    // Share of the way covered per fixed step: at speed 3 over 6 units with steps of 0.02 s it is
    // 0.01. When start and goal coincide, 2.0 avoids the division by zero and ends the loop after
    // one pass.
    const float step = distance > 1e-6f ? walkingSpeed / distance * stepSeconds : 2.0f;
    float t = 0.0f;
    while (t <= 1.0f) {
        turnTowards(goal - transform().localPosition(), stepSeconds);
        t += step;
        transform().setLocalPosition(glm::mix(start, goal, platform::clamp01(t)));
        co_await platform::fixedStep();
    }
    transform().setLocalPosition(goal);
}

void Worker::turnTowards(glm::vec3 direction, float deltaSeconds) {
    // Only the heading counts, so a higher or lower target does not tilt the operator. What
    // remains may be zero, which normalize cannot handle.
    direction.y = 0.0f;
    if (glm::dot(direction, direction) < 1e-10f) return;
    const glm::quat wanted = platform::quatLookRotation(glm::normalize(direction));
    // The walking speed serves as radians per second here: 3 * 0.02 s is 0.06 rad, about 3.4
    // degrees at most per step.
    transform().setLocalRotation(platform::quatRotateTowards(transform().localRotation(), wanted,
                                                             walkingSpeed * deltaSeconds * radiansToDegrees));
}

void Worker::trigger(const char* name) {
    if (platform::Animator* a = ownAnimator()) a->SetTrigger(name);
}

void Worker::triggerWorking(int number) {
    if (platform::Animator* a = ownAnimator()) a->SetTrigger("Working_" + std::to_string(number));
}

platform::Animator* Worker::ownAnimator() {
    // The fallback search covers calls made before start has filled animator_, such as SetWorkPos
    // on a new operator. Its result is not stored here.
    if (platform::Animator* a = animator_.get()) return a;
    return getComponentInChildren<platform::Animator>(true);
}

BW_REGISTER_COMPONENT(Worker) {
    r.field("TargetMachine", &Worker::TargetMachine);
    r.field("animationIndex", &Worker::animationIndex);
    r.field("walkPos", &Worker::walkPos);
    r.field("targetRotation", &Worker::targetRotation);
    r.field("walkingSpeed", &Worker::walkingSpeed);
    r.field("currentWayPoint", &Worker::currentWayPoint);
    r.field("targetWayPoint", &Worker::targetWayPoint);
    r.field("isArrive", &Worker::isArrive);
    r.field("forceOn", &Worker::forceOn);
    r.field("aniIndex", &Worker::aniIndex);
    r.field("isFakeMove", &Worker::isFakeMove);
    r.field("point_1", &Worker::point_1);
    r.field("point_2", &Worker::point_2);
    r.field("rotation_1", &Worker::rotation_1);
    r.field("rotation_2", &Worker::rotation_2);
    r.op("SetWorkPos", &Worker::SetWorkPos);
    r.op("Idle", &Worker::Idle);
    r.op("ResumeWork", &Worker::ResumeWork);
}

// A back-and-forth operator needs both of its places.
BW_SCENE_RULE(machineOperators) {
    // fakeWalk skips a missing place silently, so the scene rule is what reports it, with the
    // operator's path.
    for (GameObject* root : roots) {
        for (const Worker* w : root->getComponentsInChildren<Worker>(true)) {
            if (w->isFakeMove && (!w->point_1.exists() || !w->point_2.exists()))
                problems.push_back({w->gameObject().path(), "Worker: isFakeMove needs point_1 and point_2"});
        }
    }
}

} // namespace bw
