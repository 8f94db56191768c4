#pragma once
// A helper character that carries on its own: a worker feeds machine inputs from the output stacks of the
// kinds they need, a cashier serves the counters' orders from the output stacks. It walks with its own
// navigation agent, carries its own stack, throws what it cannot deliver into the trash bin, and stays
// idle (with an occasional gesture) until it is unlocked. Its decisions run every 0.5 s of scaled time;
// arrival is checked every frame. Field names are part of the scene format (customerProAmout, Max_waitCount,
// CashierStopCurrentOder are spelled so); keep them.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>

namespace bw::platform {
class Animator;
class GameObject;
class NavMeshAgent;
} // namespace bw::platform

namespace bw {

class CollectedResources;
class CustomerPoint;
class FinishProduct;
class Receiver;
class Trash;

class WorkerAI final : public platform::Component {
public:
    WorkerType workerType = WorkerType::Worker;
    platform::Handle<platform::NavMeshAgent> agent;
    platform::Handle<CollectedResources> collectedResources;
    platform::Handle<Trash> trash;
    bool isUnlocked = false;
    bool isWalking = false;
    bool isGetting = false;
    bool isDropping = false;
    bool isTrashing = false;
    platform::Handle<Receiver> selectedReceiver;
    platform::Handle<CustomerPoint> selectedCustomer;
    ResourcesType selectResourcesType = ResourcesType::None;
    platform::Handle<FinishProduct> selectedFinishProduct;
    std::int32_t customerProAmout = 0;
    float currentWaitCount = 0.0f;
    float Max_waitCount = 3.0f;
    float aniSpeed = 0.5f;

    /// Walking speed := the save data's helper walking speed.
    void UpdateSpeed();
    /// Stack capacity := the save data's helper capacity; the stack is no longer full.
    void UpdateCapacity();
    void CashierStopCurrentOder();
    void StopAnimation();
    void SetRandomPos();

    // The decisions of the work tick, for the routine and for tests.
    bool LookingForItem();
    bool LookingForCustomer();
    void GoDropping();
    void GoTrash();
    /// One work tick after the helper was unlocked (the routine waits 0.5 s between two).
    platform::Routine workTick();

    int carriedCount() const;

    void start() override;
    void update() override;

private:
    platform::Routine WorkFlow();
    void headForOutputStack();
    void walkTo(glm::vec3 destination);
    glm::vec3 destinationAt(const platform::GameObject& target) const;
    FinishProduct* firstOutputStackOf(ResourcesType kind) const;
    Trash* findTrash();
    void trigger(const char* name);
    void resetTrigger(const char* name);
    void setAnimSpeed(float speed);
    bool stateIs(const char* name);

    platform::Handle<platform::Animator> animator_;
};

} // namespace bw
