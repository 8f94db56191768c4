#pragma once
// The engineer: a visitor who walks in from outside in a straight line now and then, wanders over the
// navigation mesh and glows at each stop. Walking into him while he glows opens the machine speed-up menu;
// after its video every machine runs 1.5 times faster for the countdown shown on screen while he works from
// machine to machine, then he leaves. Skipped, he leaves at once. He comes back 100 to 139 s after leaving.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw::platform {
class Animator;
class GameObject;
class NavMeshAgent;
/// The speed-up countdown's text: "mm:ss" of a number of seconds (a negative number shows as "00:00").
std::string countdownText(int seconds);

} // namespace bw::platform

namespace bw {

class GameManager;
class MachineController;

class EngineerAI final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    platform::Handle<GameManager> gameManager;
    platform::Handle<platform::NavMeshAgent> agent;
    std::vector<ObjectRef> particleSystems; // the machine effects of the running speed-up
    float currentWaitCount = 0.0f;
    float displayTime = 10.0f;
    float speedupMargin = 1.5f;
    bool isStartedWork = false;
    bool isInDisplay = false;
    bool isWalking = false;
    bool isMenuOpen = false;
    ObjectRef EngingeerEffect; // scene setting: his glow (an object carrying a ParticleEffect); spelling kept
    ObjectRef MachineEffect;   // scene setting: the effect template placed on each machine
    glm::vec3 startPos{0.0f};
    glm::vec3 arrivalPos{0.0f}; // scene setting: an offset from where he stands; at start, the place inside
    bool isMovedIn = false;
    std::int32_t appearTime = 120;
    platform::Handle<MachineController> currentMachine;
    std::int32_t timeRemain = 0;
    std::int32_t activateTime = 120;

    void MoveIn();
    void MoveOut();
    void Skip();
    void RVMSUCompleted();
    void StartWorking();
    void StopWorking();
    void FindMachine();
    void SetRandomPlace();
    void StartShowLighting();
    void StopLighting();
    void StartMachineEffect();
    void StopMachineEffect();

    /// A body entered his trigger volume.
    void bodyEntered(const platform::GameObject& body);

    void start() override;
    void update() override;
    void onTriggerEnter(platform::Collider& other) override;

private:
    platform::Routine moveInCoro();
    platform::Routine visitCoro();
    platform::Routine countdownCoro();
    platform::Routine moveOutCoro();
    platform::Routine straightWalk(glm::vec3 from, glm::vec3 to);
    platform::Routine dropEffectLater(ObjectRef effect);
    bool agentArrived() const;
    void headFor(glm::vec3 destination);
    void scheduleVisit();
    void setAgentEnabled(bool on);
    void face(glm::vec3 target);
    void showCountdown();
    void trigger(const char* name);
    void setPlaybackSpeed(float speed);
    platform::Animator* ownAnimator();

    platform::Handle<platform::Animator> animator_;
    std::vector<platform::Handle<MachineController>> spedUp_; // the machines the running speed-up changed
    platform::RoutineId visitRoutine_ = 0;
    platform::RoutineId countdownRoutine_ = 0;
};

/// The speed-up countdown's text: "mm:ss" of a number of seconds (a negative number shows as "00:00").
std::string countdownText(int seconds);

} // namespace bw
