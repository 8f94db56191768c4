#pragma once
// A machine operator. Hired by a buy zone, it walks the zone's way points to its machine, takes its working
// pose and from then on the machine waits its interval divided by its operator factor; the machine tells it
// when to work ("Working_" + its number) and when to stand ("Idle"). Placed in a scene instead, it either
// works in place from the start (forceOn) or walks back and forth between two points (isFakeMove); those
// never touch a machine.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace bw::platform {
class Animator;
class GameObject;
} // namespace bw::platform

namespace bw {

class Worker final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    ObjectRef TargetMachine; // the object carrying the MachineController
    std::int32_t animationIndex = 1;
    std::vector<ObjectRef> walkPos;
    glm::vec3 targetRotation{0.0f}; // Euler angles, degrees
    float walkingSpeed = 3.0f;      // units per second, and radians per second of turning
    std::int32_t currentWayPoint = 0;
    ObjectRef targetWayPoint;
    bool isArrive = true;
    bool forceOn = false; // scene setting
    std::int32_t aniIndex = 1;
    bool isFakeMove = false; // scene setting
    ObjectRef point_1, point_2;
    glm::vec3 rotation_1{0.0f}, rotation_2{0.0f};

    /// Sets a freshly created operator off along `_workPos` towards `_machines`.
    void SetWorkPos(std::vector<ObjectRef> _workPos, glm::vec3 rotation, std::int32_t _workPose, ObjectRef _machines);
    void Idle();
    void ResumeWork();

    void start() override;
    void update() override;

private:
    void walkingStep(glm::vec3 target, float deltaSeconds);
    void arrive();
    platform::Routine FakeMoveCoro();
    platform::Routine fakeWalk(ObjectRef point);
    void turnTowards(glm::vec3 direction, float deltaSeconds);
    void trigger(const char* name);
    void triggerWorking(int number);
    platform::Animator* ownAnimator();

    platform::Handle<platform::Animator> animator_;
};

} // namespace bw
