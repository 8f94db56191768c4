/*
 * Drives a repeating visit through timed calls, routines and a few state flags. A timed MoveIn
 * walks him in and starts visitCoro, which picks destinations; update notices the arrivals and
 * starts either a glow or a working pose. The glow can lead to the menu, whose outcome is Skip or
 * RVMSUCompleted. The latter speeds up the machines and starts a countdown that ends in
 * StopWorking. Both outcomes finally reach MoveOut, which walks him back and schedules the next
 * visit.
 */
#include "helpers/EngineerAI.h"

#include "core/GameManager.h"
#include "core/GameTypes.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/MathUtil.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshSystem.h"
#include "platform/ParticleEffect.h"
#include "platform/Reflection.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "production/MachineController.h"

#include <cstdio>
#include <string>

namespace bw {

using platform::GameObject;
using platform::Routine;

namespace {

constexpr float walkingPlaybackSpeed = 0.5f;
constexpr float workingPlaybackSpeed = 1.5f;
constexpr float agentSpeedUp = 1.5f;
constexpr float straightWalkSpeed = 5.0f; // units per second of physics time
constexpr float walkableRadius = 1.0f;
constexpr float arrivalCheckSeconds = 0.2f;
constexpr float effectLingerSeconds = 2.0f;
// Added to appearTime: with 120 the delay is 100 to 139 whole seconds.
constexpr int appearJitterFirstSeconds = -20;
constexpr int appearJitterEndSeconds = 20; // exclusive
// visitCoro lowers the count before testing it, so a draw of 3 gives two random places and a draw
// of 4 gives three before he leaves.
constexpr int stopsFirst = 3;
constexpr int stopsEnd = 5; // exclusive: 3 or 4
constexpr int pauseFirstSeconds = 3;
constexpr int pauseEndSeconds = 10; // exclusive
// The random stops lie in this part of the factory floor (world units; the ends are exclusive).
constexpr int placeMinX = -14, placeEndX = 14;
constexpr int placeMinZ = -10, placeEndZ = 10;

void setShown(const EngineerAI::ObjectRef& ref, bool shown) {
    if (GameObject* go = ref.get()) go->setActive(shown);
}

// Takes the effect method as a pointer to member so that Play and Stop share the same checks for
// an absent object or component.
void callEffect(const EngineerAI::ObjectRef& ref, void (platform::ParticleEffect::*op)()) {
    GameObject* go = ref.get();
    if (go == nullptr) return;
    if (auto* effect = go->getComponent<platform::ParticleEffect>()) (effect->*op)();
}

} // namespace

// Two digits are a minimum width, not a limit: 75 gives "01:15" and 6000 gives "100:00". The
// buffer holds the longest text an int can produce.
std::string countdownText(int seconds) {
    if (seconds < 0) seconds = 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

void EngineerAI::start() {
    particleSystems.clear();
    if (GameObject* go = world().findWithTag(tags::GameManager)) gameManager = go->getComponent<GameManager>();
    animator_ = ownAnimator();
    setPlaybackSpeed(walkingPlaybackSpeed);
    agent = getComponent<platform::NavMeshAgent>();
    // The agent stays off during the straight walks, which write the position directly.
    setAgentEnabled(false);
    startPos = transform().position();
    // Turns the configured offset into a world position. This must happen only once, since a
    // second pass would add the start position again.
    arrivalPos = startPos + arrivalPos;
    scheduleVisit();
}

void EngineerAI::scheduleVisit() {
    // MoveIn is called by name; it is among the ops registered at the end of the file, as is
    // StopLighting.
    invoke("MoveIn", static_cast<float>(appearTime + random().range(appearJitterFirstSeconds, appearJitterEndSeconds)));
}

void EngineerAI::MoveIn() {
    startRoutine(moveInCoro());
}

Routine EngineerAI::moveInCoro() {
    currentWaitCount = static_cast<float>(random().range(stopsFirst, stopsEnd));
    trigger("Walking");
    face(arrivalPos);
    co_await straightWalk(startPos, arrivalPos);
    trigger("Idle");
    setAgentEnabled(true);
    // Set only after the walk in; until then update, bodyEntered and RVMSUCompleted ignore him.
    isMovedIn = true;
    visitRoutine_ = startRoutine(visitCoro());
}

Routine EngineerAI::straightWalk(glm::vec3 from, glm::vec3 to) {
    const float distance = glm::length(to - from);
    // The step is the share of the path covered per physics step: 10 units at 5 per second with
    // 0.02 s steps gives 0.01, about two seconds in all. A near-zero distance gets 2, which ends
    // the loop after one pass and avoids the division.
    const float step = distance > 1e-6f ? straightWalkSpeed / distance * time().fixedDeltaTime() : 2.0f;
    float t = 0.0f;
    while (t <= 1.0f) {
        t += step;
        transform().setPosition(glm::mix(from, to, platform::clamp01(t)));
        co_await platform::fixedStep();
    }
    transform().setPosition(to);
}

// Wakes every 3 to 9 seconds and chooses a new destination only when he is neither walking nor
// glowing. During a speed-up he goes from machine to machine and the stop count is left alone.
Routine EngineerAI::visitCoro() {
    while (true) {
        if (!isWalking && !isInDisplay) {
            if (isStartedWork) {
                FindMachine();
            } else {
                currentWaitCount -= 1.0f;
                if (currentWaitCount <= 0.0f) {
                    // This routine ends here by itself; the leaving must not stop it mid-call.
                    visitRoutine_ = 0;
                    MoveOut();
                    co_return;
                }
                SetRandomPlace();
            }
        }
        co_await platform::seconds(static_cast<float>(random().range(pauseFirstSeconds, pauseEndSeconds)));
    }
}

// Moves the destination to the nearest walkable point within walkableRadius, or keeps it as given
// if there is none. Setting isWalking is what makes update watch for the arrival.
void EngineerAI::headFor(glm::vec3 destination) {
    if (auto walkable = world().system<platform::NavMeshSystem>().nearestWalkable(destination, walkableRadius))
        destination = *walkable;
    if (platform::NavMeshAgent* a = agent.get()) a->SetDestination(destination);
    isWalking = true;
    trigger("Walking");
}

void EngineerAI::SetRandomPlace() {
    headFor({static_cast<float>(random().range(placeMinX, placeEndX)), 0.0f,
             static_cast<float>(random().range(placeMinZ, placeEndZ))});
}

void EngineerAI::FindMachine() {
    const std::vector<MachineController*> machines = world().findObjectsOfType<MachineController>();
    // He stays idle, and visitCoro tries again after its next pause.
    if (machines.empty()) return;
    // Each machine is equally likely, including the one he has just been to.
    MachineController* machine =
        machines[static_cast<std::size_t>(random().range(0, static_cast<int>(machines.size())))];
    currentMachine = machine;
    headFor(machine->transform().position());
}

// Without an agent he counts as arrived, so the wait in moveOutCoro can end. Otherwise the path
// must be computed, the rest of the way within the stopping distance, and he must have no path
// left or be standing still.
bool EngineerAI::agentArrived() const {
    const platform::NavMeshAgent* a = agent.get();
    if (a == nullptr) return true;
    return !a->pathPending && a->remainingDistance <= a->stoppingDistance &&
           (!a->hasPath || a->velocity == glm::vec3{0.0f});
}

void EngineerAI::update() {
    if (!isMovedIn || !isWalking || !agentArrived()) return;
    // Cleared first so that one arrival is handled once, and so that visitCoro may choose again.
    isWalking = false;
    if (isStartedWork) {
        // Picks one of the triggers Working_1 to Working_3; the upper bound is exclusive.
        trigger(("Working_" + std::to_string(random().range(1, 4))).c_str());
        if (MachineController* machine = currentMachine.get()) face(machine->transform().position());
    } else {
        StartShowLighting();
    }
}

void EngineerAI::StartShowLighting() {
    trigger("ShakeHand");
    // Turned towards the viewer.
    transform().setLocalRotation(platform::quatFromEuler({0.0f, 180.0f, 0.0f}));
    // Keeps visitCoro from sending him on while he glows, and lets bodyEntered open the menu.
    isInDisplay = true;
    setShown(EngingeerEffect, true);
    callEffect(EngingeerEffect, &platform::ParticleEffect::Play);
    invoke("StopLighting", displayTime);
}

void EngineerAI::StopLighting() {
    // The timed call must not end the glow under an open menu. Skip and RVMSUCompleted therefore
    // clear isMenuOpen before they call this method.
    if (isMenuOpen) return;
    isInDisplay = false;
    callEffect(EngingeerEffect, &platform::ParticleEffect::Stop);
}

void EngineerAI::onTriggerEnter(platform::Collider& other) {
    bodyEntered(other.bodyObject());
}

void EngineerAI::bodyEntered(const GameObject& body) {
    // The menu opens only for the player, only during a glow, and not a second time while it is
    // already open or a speed-up is running.
    if (!isMovedIn || !isInDisplay || isStartedWork || isMenuOpen || !body.compareTag(tags::Player)) return;
    isMenuOpen = true;
    if (GameManager* flow = gameManager.get()) flow->ShowMSUMenu();
}

void EngineerAI::Skip() {
    isMenuOpen = false;
    StopLighting();
    MoveOut();
}

void EngineerAI::RVMSUCompleted() {
    // A reward while he is outside or already at work starts nothing (two speed-ups would compound).
    if (!isMovedIn || isStartedWork) return;
    isMenuOpen = false;
    StopLighting();
    StartWorking();
}

void EngineerAI::StartWorking() {
    spedUp_.clear();
    for (MachineController* machine : world().findObjectsOfType<MachineController>()) {
        // A shorter interval and a faster product go together: at a margin of 1.5 an interval of 3
        // becomes 2 and a speed of 2 becomes 3. Each changed machine is remembered so that
        // StopWorking can undo exactly this.
        machine->productionInterval /= speedupMargin;
        machine->productMovingSpeed *= speedupMargin;
        spedUp_.emplace_back(machine);
    }
    isStartedWork = true;
    timeRemain = activateTime;
    StartMachineEffect();
    setPlaybackSpeed(workingPlaybackSpeed);
    // Sends him to a machine at once instead of waiting for visitCoro's next pass.
    FindMachine();
    if (platform::NavMeshAgent* a = agent.get()) a->speed *= agentSpeedUp;
    if (GameManager* flow = gameManager.get()) setShown(flow->MSUCounterObj, true);
    countdownRoutine_ = startRoutine(countdownCoro());
}

Routine EngineerAI::countdownCoro() {
    while (true) {
        // Lowered before it is shown, so a 120 second run begins at 01:59 and reaches zero after
        // 119 waits of one second.
        timeRemain -= 1;
        showCountdown();
        if (timeRemain <= 0) {
            // This routine ends here by itself; the leaving must not stop it mid-call.
            countdownRoutine_ = 0;
            StopWorking();
            co_return;
        }
        co_await platform::seconds(1.0f);
    }
}

void EngineerAI::showCountdown() {
    GameManager* flow = gameManager.get();
    GameObject* text = flow != nullptr ? flow->MSUCountDownText.get() : nullptr;
    // Without a text object only the display is skipped; the countdown itself goes on.
    if (text == nullptr) return;
    if (auto* label = text->getComponent<platform::UiText>()) label->text = countdownText(timeRemain);
}

// Only the machines the speed-up changed get their speed back: a machine that became active meanwhile
// keeps its own interval instead of ending 1.5 times slower than it should.
void EngineerAI::StopWorking() {
    // Undoes the change with the same speedupMargin, so that value must not change during a
    // speed-up. Machines destroyed meanwhile no longer resolve and are passed over.
    for (const auto& ref : spedUp_) {
        if (MachineController* machine = ref.get()) {
            machine->productionInterval *= speedupMargin;
            machine->productMovingSpeed /= speedupMargin;
        }
    }
    // Emptied so that a later call cannot slow the same machines again.
    spedUp_.clear();
    if (GameManager* flow = gameManager.get()) setShown(flow->MSUCounterObj, false);
    isStartedWork = false;
    StopMachineEffect();
    setPlaybackSpeed(walkingPlaybackSpeed);
    if (platform::NavMeshAgent* a = agent.get()) a->speed /= agentSpeedUp;
    MoveOut();
}

void EngineerAI::StartMachineEffect() {
    const GameObject* original = MachineEffect.get();
    if (original == nullptr) return;
    for (MachineController* machine : world().findObjectsOfType<MachineController>()) {
        GameObject* effect = world().instantiate(*original, machine->transform().position(), platform::quatIdentity);
        if (effect == nullptr) continue;
        // Activated explicitly, so the template itself can stay inactive in the scene.
        effect->setActive(true);
        callEffect(effect, &platform::ParticleEffect::Play);
        particleSystems.emplace_back(effect);
    }
}

void EngineerAI::StopMachineEffect() {
    for (const ObjectRef& effect : particleSystems) {
        callEffect(effect, &platform::ParticleEffect::Stop);
        // The delayed destruction leaves particles already emitted time to fade after Stop.
        if (GameObject* go = effect.get()) world().destroy(*go, effectLingerSeconds);
    }
    particleSystems.clear();
}

// Ends the visit and the countdown before the walk out, so neither can send him elsewhere. A
// routine that calls this from inside itself must first zero its own id, as visitCoro and
// countdownCoro do, or it would be stopped while still running.
void EngineerAI::MoveOut() {
    if (visitRoutine_ != 0) stopRoutine(visitRoutine_);
    if (countdownRoutine_ != 0) stopRoutine(countdownRoutine_);
    visitRoutine_ = 0;
    countdownRoutine_ = 0;
    startRoutine(moveOutCoro());
}

Routine EngineerAI::moveOutCoro() {
    // Cleared before the walk so that update does not treat reaching the exit point as a stop and
    // start a glow there.
    isMovedIn = false;
    isWalking = false;
    trigger("Walking");
    glm::vec3 destination = arrivalPos;
    if (auto walkable = world().system<platform::NavMeshSystem>().nearestWalkable(destination, walkableRadius))
        destination = *walkable;
    if (platform::NavMeshAgent* a = agent.get()) a->SetDestination(destination);
    // Waits once before the first test, giving the agent time to take up the new destination.
    do {
        co_await platform::seconds(arrivalCheckSeconds);
    } while (!agentArrived());
    setAgentEnabled(false);
    face(startPos);
    // Starts from where he really stands, which may differ from arrivalPos after the
    // walkable-point lookup and the stopping distance, so he does not jump.
    co_await straightWalk(transform().position(), startPos);
    trigger("Idle");
    // The delay to the next visit starts only now, once he is back at startPos.
    scheduleVisit();
}

void EngineerAI::setAgentEnabled(bool on) {
    if (platform::NavMeshAgent* a = agent.get()) a->setEnabled(on);
}

void EngineerAI::face(glm::vec3 target) {
    glm::vec3 direction = target - transform().position();
    // Height is ignored so that he turns without tilting. A target directly above, below or at his
    // own position leaves no direction to normalize, and he keeps his rotation.
    direction.y = 0.0f;
    if (glm::dot(direction, direction) < 1e-10f) return;
    transform().setRotation(platform::quatLookRotation(glm::normalize(direction)));
}

void EngineerAI::trigger(const char* name) {
    if (platform::Animator* a = ownAnimator()) a->SetTrigger(name);
}

void EngineerAI::setPlaybackSpeed(float speed) {
    if (platform::Animator* a = ownAnimator()) a->speed = speed;
}

// Prefers the handle taken at start and searches the children again when it no longer resolves.
platform::Animator* EngineerAI::ownAnimator() {
    if (platform::Animator* a = animator_.get()) return a;
    return getComponentInChildren<platform::Animator>(true);
}

BW_REGISTER_COMPONENT(EngineerAI) {
    r.field("particleSystems", &EngineerAI::particleSystems);
    r.field("currentWaitCount", &EngineerAI::currentWaitCount);
    r.field("displayTime", &EngineerAI::displayTime);
    r.field("speedupMargin", &EngineerAI::speedupMargin);
    r.field("isStartedWork", &EngineerAI::isStartedWork);
    r.field("isInDisplay", &EngineerAI::isInDisplay);
    r.field("isWalking", &EngineerAI::isWalking);
    r.field("isMenuOpen", &EngineerAI::isMenuOpen);
    r.field("EngingeerEffect", &EngineerAI::EngingeerEffect);
    r.field("MachineEffect", &EngineerAI::MachineEffect);
    r.field("startPos", &EngineerAI::startPos);
    r.field("arrivalPos", &EngineerAI::arrivalPos);
    r.field("isMovedIn", &EngineerAI::isMovedIn);
    r.field("appearTime", &EngineerAI::appearTime);
    r.field("currentMachine", &EngineerAI::currentMachine);
    r.field("timeRemain", &EngineerAI::timeRemain);
    r.field("activateTime", &EngineerAI::activateTime);
    r.op("MoveIn", &EngineerAI::MoveIn);
    r.op("MoveOut", &EngineerAI::MoveOut);
    r.op("Skip", &EngineerAI::Skip);
    r.op("RVMSUCompleted", &EngineerAI::RVMSUCompleted);
    r.op("StartWorking", &EngineerAI::StartWorking);
    r.op("StopWorking", &EngineerAI::StopWorking);
    r.op("FindMachine", &EngineerAI::FindMachine);
    r.op("SetRandomPlace", &EngineerAI::SetRandomPlace);
    r.op("StartShowLighting", &EngineerAI::StartShowLighting);
    r.op("StopLighting", &EngineerAI::StopLighting);
    r.op("StartMachineEffect", &EngineerAI::StartMachineEffect);
    r.op("StopMachineEffect", &EngineerAI::StopMachineEffect);
}

} // namespace bw
