/*
 * Runs a helper as a state machine over isGetting, isDropping, isTrashing and isWalking. WorkFlow
 * waits for the unlock and then repeats workTick: a tick without a phase searches for a job, later
 * ticks hand items over one step at a time. Starting a walk sets isWalking, which holds the phase
 * back until update sees the agent at rest and clears it. currentWaitCount counts ticks without
 * progress, and reaching Max_waitCount makes the helper give up the phase. The item transfers
 * themselves are left to FinishProduct, Receiver, CustomerPoint and Trash.
 */
#include "helpers/WorkerAI.h"

#include "core/DataManager.h"
#include "helpers/Trash.h"
#include "platform/Animator.h"
#include "platform/Collider.h"
#include "platform/NavMeshAgent.h"
#include "platform/NavMeshSystem.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "production/FinishProduct.h"
#include "production/Receiver.h"
#include "sales/CustomerPoint.h"

#include <glm/gtx/norm.hpp>

namespace bw {

using platform::GameObject;

namespace {
constexpr float tickSeconds = 0.5f;
constexpr float unlockPollSeconds = 2.0f;
// Time a new pose gets to play before StopAnimation freezes it.
constexpr float freezeDelaySeconds = 0.4f;
// Random draws per search. The same station can be drawn twice, so a search may miss one that has
// room; the next tick tries again.
constexpr int searchPicks = 10;
constexpr float walkableRadius = 1.0f;
constexpr float lockedAnimSpeed = 0.5f;
} // namespace

// ---------------------------------------------------------------- start and stats

void WorkerAI::start() {
    animator_ = getComponentInChildren<platform::Animator>();
    // References set in the scene win; only empty ones are looked up.
    if (!agent.exists()) agent = getComponent<platform::NavMeshAgent>();
    if (!collectedResources.exists()) collectedResources = getComponent<CollectedResources>();
    if (!trash.exists()) trash = world().findObjectOfType<Trash>();
    trigger("Idle");
    setAnimSpeed(lockedAnimSpeed);
    UpdateSpeed();
    UpdateCapacity();
    startRoutine(WorkFlow());
}

void WorkerAI::UpdateSpeed() {
    // The value is read at the time of the call, so a later change of helperWalkingSpeed takes
    // effect only when this is called again.
    const DataManager* data = DataManager::instance.get();
    if (platform::NavMeshAgent* a = agent.get(); a != nullptr && data != nullptr) a->speed = data->helperWalkingSpeed;
}

void WorkerAI::UpdateCapacity() {
    const DataManager* data = DataManager::instance.get();
    CollectedResources* stack = collectedResources.get();
    if (stack == nullptr || data == nullptr) return;
    stack->capacity = data->helperCapacity;
    stack->isFull = false;
}

int WorkerAI::carriedCount() const {
    const CollectedResources* stack = collectedResources.get();
    return stack != nullptr ? stack->count() : 0;
}

// ---------------------------------------------------------------- animation

void WorkerAI::trigger(const char* name) {
    if (platform::Animator* a = animator_.get()) a->SetTrigger(name);
}

void WorkerAI::resetTrigger(const char* name) {
    if (platform::Animator* a = animator_.get()) a->ResetTrigger(name);
}

void WorkerAI::setAnimSpeed(float speed) {
    if (platform::Animator* a = animator_.get()) a->speed = speed;
}

bool WorkerAI::stateIs(const char* name) {
    platform::Animator* a = animator_.get();
    // Without an animator the answer is false, and the triggers the callers then set do nothing.
    return a != nullptr && a->CurrentStateName() == name;
}

void WorkerAI::StopAnimation() {
    // Runs delayed through invoke, and the helper may have set off in the meantime; the check
    // keeps it from gliding along with a frozen pose.
    if (!isWalking) setAnimSpeed(0.0f);
}

// ---------------------------------------------------------------- the routine

platform::Routine WorkerAI::WorkFlow() {
    platform::Random& random = world().random();
    while (true) {
        if (isUnlocked) {
            // Drops a gesture that is still pending, so that it does not play once work begins.
            resetTrigger("ShakeHand");
        } else if (random.range(0, 10) > 5) {
            // Each draw gives 0 to 9, so 6 to 9 passes in 4 of 10 cases. Per poll that makes 16%
            // ShakeHand, 24% Idle and 60% no new trigger.
            trigger(random.range(0, 10) > 5 ? "ShakeHand" : "Idle");
        }
        co_await platform::seconds(unlockPollSeconds);
        // Tested after the pause, so even a helper unlocked from the start waits 2 s before its
        // first tick.
        if (isUnlocked) break;
    }
    while (true) {
        co_await workTick();
        co_await platform::seconds(tickSeconds);
    }
}

// Handles one step of the current phase. Each phase block returns, so the search is never reached
// in the same tick. During the walk of a phase no block matches: the phases need isWalking to be
// false, and the search needs all three phase flags to be false.
platform::Routine WorkerAI::workTick() {
    const bool isWorker = workerType == WorkerType::Worker;
    CollectedResources* stack = collectedResources.get();
    const int capacity = stack != nullptr ? stack->capacity : 0;

    if (isGetting && !isWalking) {
        if (isWorker) {
            // Successful pickups do not reset the count, so it holds all misses since the search.
            // With a limit of 3, the tick after the third miss gives up: empty-handed the helper
            // ends the phase, otherwise it delivers what it has.
            if (currentWaitCount >= Max_waitCount) {
                if (carriedCount() == 0) {
                    trigger("Idle");
                    setAnimSpeed(aniSpeed);
                    isGetting = false;
                } else {
                    GoDropping();
                }
                co_await platform::nextFrame();
            }
            FinishProduct* output = selectedFinishProduct.get();
            if (carriedCount() < capacity) {
                if (output != nullptr && output->CheckResourcesFromWorker(&gameObject())) {
                    if (!stateIs("Holidng")) {
                        trigger("Holding");
                        invoke("StopAnimation", freezeDelaySeconds);
                    }
                } else {
                    currentWaitCount += 1.0f;
                }
            } else {
                GoDropping();
            }
        } else {
            if (currentWaitCount >= Max_waitCount) {
                // A cashier sets off early only with two or more items; with fewer it abandons the
                // order and keeps what it holds.
                if (carriedCount() >= 2)
                    GoDropping();
                else
                    CashierStopCurrentOder();
                co_await platform::nextFrame();
            }
            FinishProduct* output = selectedFinishProduct.get();
            // A missing output stack counts as load 0 and so takes the first branch below; that is
            // why the other branch can use output without a null check.
            const int load = output != nullptr ? output->currentLoad : 0;
            if (customerProAmout <= 0 || load <= 0 || carriedCount() >= capacity) {
                // Items left on the output stack mean that the order is covered or the hands are
                // full, so it is time to deliver. An empty output stack counts as a miss instead.
                if (load > 0) {
                    GoDropping();
                } else {
                    if (!stateIs("Idle")) {
                        trigger("Idle");
                        invoke("StopAnimation", freezeDelaySeconds);
                    }
                    currentWaitCount += 1.0f;
                }
            } else if (output->CheckResourcesFromWorker(&gameObject())) {
                if (!stateIs("Holidng")) {
                    setAnimSpeed(aniSpeed);
                    trigger("Holding");
                    invoke("StopAnimation", freezeDelaySeconds);
                }
                // Counts the items still to fetch, starting from the shortage LookingForCustomer
                // found.
                customerProAmout -= 1;
            } else {
                currentWaitCount += 1.0f;
            }
        }
        co_return;
    }

    if (isDropping && !isWalking) {
        if (isWorker) {
            if (carriedCount() == 0) {
                trigger("Idle");
                setAnimSpeed(aniSpeed);
                isDropping = false;
            } else {
                // Progress is read from the stack: an unchanged count means that nothing was
                // handed over, be it a full input or a receiver that is gone.
                const int before = carriedCount();
                if (Receiver* input = selectedReceiver.get()) input->CheckResourcesFromWorker(&gameObject());
                if (carriedCount() == before) currentWaitCount += 1.0f;
            }
            // What the machine has not taken by then goes to the bin, which frees the helper for
            // another job.
            if (currentWaitCount >= Max_waitCount) GoTrash();
        } else {
            CustomerPoint* point = selectedCustomer.get();
            // Checked again on every tick, because the counter may close or its order change while
            // the cashier walks or hands over.
            if (point == nullptr || !point->isAvailable || !point->CheckIfOrderStillValid(selectResourcesType) ||
                carriedCount() == 0) {
                CashierStopCurrentOder();
            } else {
                const int before = carriedCount();
                point->CheckResourcesFromWorker(&gameObject());
                // A cashier has less patience than a worker: a single tick without a handover
                // sends it to the bin.
                if (carriedCount() == before) GoTrash();
            }
        }
        co_return;
    }

    if (isTrashing && !isWalking) {
        Trash* bin = trash.get();
        if (carriedCount() == 0) {
            if (bin != nullptr) bin->isOpen = false;
            isTrashing = false;
            setAnimSpeed(aniSpeed);
            trigger("Idle");
        } else if (bin != nullptr) {
            // The bin takes at most one item per call and none while another is in flight, so the
            // phase lasts several ticks, until the stack is empty.
            bin->TrashFromWorker(&gameObject());
        }
        co_return;
    }

    if (!isGetting && !isDropping && !isTrashing) {
        bool found = false;
        if (isWorker) {
            found = LookingForItem();
        } else if (carriedCount() >= 2) {
            // Leftovers of an abandoned order are thrown away before a new one is chosen. A single
            // leftover item is kept and counts towards the capacity.
            GoTrash();
            co_return;
        } else {
            found = LookingForCustomer();
        }
        if (found) {
            headForOutputStack();
        } else if (carriedCount() == 0) {
            // A helper that still carries something keeps its current pose.
            setAnimSpeed(aniSpeed);
            trigger("Idle");
        }
    }
}

// ---------------------------------------------------------------- searches

FinishProduct* WorkerAI::firstOutputStackOf(ResourcesType kind) const {
    for (FinishProduct* output : world().findObjectsOfType<FinishProduct>()) {
        // The first match in the order the world lists them, not the nearest one.
        if (output->finishProductType == kind) return output;
    }
    return nullptr;
}

bool WorkerAI::LookingForItem() {
    currentWaitCount = 0.0f;
    const std::vector<Receiver*> inputs = world().findObjectsOfType<Receiver>();
    if (inputs.empty()) return false;
    platform::Random& random = world().random();
    for (int pick = 0; pick < searchPicks; ++pick) {
        // The upper end of range is exclusive and the list is not empty here, so the index is
        // valid.
        Receiver* input = inputs[static_cast<std::size_t>(random.range(0, static_cast<int>(inputs.size())))];
        bool first = false;
        if (input->numOfInput == 2)
            first = random.range(0.0f, 1.0f) > 0.5f;
        else if (input->numOfInput == 1)
            first = true;
        else
            continue;
        const bool hasRoom = first ? static_cast<int>(input->firstInputs.size()) < input->firstInputCap
                                   : static_cast<int>(input->secondInputs.size()) < input->secondInputCap;
        if (!hasRoom) continue;
        const ResourcesType kind = first ? input->firstType : input->secondType;
        FinishProduct* output = firstOutputStackOf(kind);
        // Without any output stack to fetch from, there is nothing to head for: the pick is a miss.
        if (output == nullptr && !selectedFinishProduct.exists()) continue;
        // The selection is written only on a hit, so a failed search leaves the previous one in
        // place.
        selectedReceiver = input;
        selectResourcesType = kind;
        if (output != nullptr) selectedFinishProduct = output;
        return true;
    }
    return false;
}

bool WorkerAI::LookingForCustomer() {
    currentWaitCount = 0.0f;
    const std::vector<CustomerPoint*> points = world().findObjectsOfType<CustomerPoint>();
    if (points.empty()) return false;
    platform::Random& random = world().random();
    for (int pick = 0; pick < searchPicks; ++pick) {
        CustomerPoint* point = points[static_cast<std::size_t>(random.range(0, static_cast<int>(points.size())))];
        if (!point->isAvailable) continue;
        ResourcesType kind = ResourcesType::None;
        int missing = 0;
        // A counter with one product has only its first kind to serve; otherwise chance decides
        // between the two.
        if (point->isOnly1Product || random.range(0.0f, 1.0f) > 0.5f) {
            missing = point->firstInputCap - static_cast<int>(point->firstMats.size());
            kind = point->firstType;
        } else {
            missing = point->secondInputCap - static_cast<int>(point->seconMats.size());
            kind = point->secondType;
        }
        // With a cap of 5 and 3 items present, 2 are missing and become customerProAmout. A filled
        // side is a miss.
        if (missing <= 0) continue;
        FinishProduct* output = firstOutputStackOf(kind);
        if (output == nullptr && !selectedFinishProduct.exists()) continue;
        selectedCustomer = point;
        selectResourcesType = kind;
        customerProAmout = missing;
        if (output != nullptr) selectedFinishProduct = output;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- phases and walks

glm::vec3 WorkerAI::destinationAt(const GameObject& target) const {
    const glm::vec3 from = transform().position();
    glm::vec3 point = target.transform().position();
    // Heads for the point of the collider closest to the helper, since the position itself may lie
    // inside the object. That point is then moved to walkable ground within 1 unit; if there is
    // none, it is used as it is.
    if (platform::Collider* box = target.getComponent<platform::Collider>()) point = box->ClosestPoint(from);
    if (std::optional<glm::vec3> walkable =
            world().system<platform::NavMeshSystem>().nearestWalkable(point, walkableRadius))
        point = *walkable;
    return point;
}

void WorkerAI::walkTo(glm::vec3 destination) {
    if (platform::NavMeshAgent* a = agent.get()) a->SetDestination(destination);
}

void WorkerAI::headForOutputStack() {
    // Set before the early returns, so the next tick tries to pick up even if no walk is needed.
    isGetting = true;
    const FinishProduct* output = selectedFinishProduct.get();
    if (output == nullptr) return;
    const glm::vec3 destination = destinationAt(output->gameObject());
    const platform::NavMeshAgent* a = agent.get();
    // The agent already has this destination: isWalking stays false and no walking pose starts.
    if (a != nullptr && glm::length2(destination - a->destination) < 1e-10f) return;
    setAnimSpeed(aniSpeed);
    isWalking = true;
    trigger("Walking");
    walkTo(destination);
}

void WorkerAI::GoDropping() {
    const bool isCashier = workerType == WorkerType::Cashier;
    // A counter that closed while the cashier was fetching ends the order before any walk begins.
    if (isCashier && (!selectedCustomer.exists() || !selectedCustomer->isAvailable)) {
        CashierStopCurrentOder();
        return;
    }
    isTrashing = false;
    // The new phase starts with its full number of misses.
    currentWaitCount = 0.0f;
    isGetting = false;
    isDropping = true;
    isWalking = true;
    const GameObject* target = nullptr;
    if (isCashier)
        target = selectedCustomer.exists() ? &selectedCustomer->gameObject() : nullptr;
    else
        target = selectedReceiver.exists() ? &selectedReceiver->gameObject() : nullptr;
    // Without a target no new destination is set. Once the agent is at rest update clears
    // isWalking, and a worker then counts misses until it goes to the bin.
    if (target != nullptr) walkTo(destinationAt(*target));
    setAnimSpeed(aniSpeed);
    trigger("Holding");
}

void WorkerAI::GoTrash() {
    currentWaitCount = 0.0f;
    isGetting = false;
    isDropping = false;
    // Both phases are already cleared at this point, so without a bin the next tick starts from
    // the search.
    Trash* bin = findTrash();
    if (bin == nullptr) {
        // No bin in the factory: the helper keeps what it carries and looks for work again.
        isTrashing = false;
        isWalking = false;
        return;
    }
    isTrashing = true;
    isWalking = true;
    walkTo(destinationAt(bin->gameObject()));
    setAnimSpeed(aniSpeed);
}

Trash* WorkerAI::findTrash() {
    // The bin may be shown by the unlock sequence after the helper started: look again while there is none.
    if (!trash.exists()) trash = world().findObjectOfType<Trash>();
    return trash.get();
}

void WorkerAI::CashierStopCurrentOder() {
    // Ends the order but leaves the stack alone. With the phase flags down, the next tick searches
    // again, or heads for the bin if two or more items are left.
    isGetting = false;
    isDropping = false;
    isWalking = false;
    setAnimSpeed(0.5f);
    currentWaitCount = 0.0f;
    if (carriedCount() == 0) trigger("Idle");
}

void WorkerAI::SetRandomPos() {
    platform::Random& random = world().random();
    // Whole units from -5 to 4 on each axis, as the upper end is exclusive. No phase flag is set,
    // so work ticks go on searching during this walk.
    const glm::vec3 offset(static_cast<float>(random.range(-5, 5)), 0.0f, static_cast<float>(random.range(-5, 5)));
    walkTo(transform().position() + offset);
    trigger("Walking");
    isWalking = true;
}

// ---------------------------------------------------------------- arrival

void WorkerAI::update() {
    if (!isUnlocked || !isWalking) return;
    const platform::NavMeshAgent* a = agent.get();
    // A pending path is tested first, because the remaining distance means little until the path
    // to the new destination is known.
    if (a == nullptr || a->pathPending || a->remainingDistance > a->stoppingDistance) return;
    // Being within the stopping distance is not enough: while the agent still moves along a path,
    // the helper counts as walking.
    if (a->hasPath && a->velocity != glm::vec3(0.0f)) return;
    // Carriers on their way to a drop or the bin freeze their holding pose, a fetching worker
    // takes it up, and a fetching cashier keeps its pose until its next tick.
    if (!isGetting) {
        if (isDropping || isTrashing)
            setAnimSpeed(0.0f);
        else
            trigger("Idle");
    } else if (workerType == WorkerType::Worker && !stateIs("Holding")) {
        trigger("Holding");
    }
    // Releases the waiting phase, whose next step follows with the next work tick.
    isWalking = false;
}

} // namespace bw

using bw::WorkerAI;

BW_REGISTER_COMPONENT(WorkerAI) {
    r.field("workerType", &WorkerAI::workerType);
    r.field("agent", &WorkerAI::agent);
    r.field("collectedResources", &WorkerAI::collectedResources);
    r.field("trash", &WorkerAI::trash);
    r.field("isUnlocked", &WorkerAI::isUnlocked);
    r.field("isWalking", &WorkerAI::isWalking);
    r.field("isGetting", &WorkerAI::isGetting);
    r.field("isDropping", &WorkerAI::isDropping);
    r.field("isTrashing", &WorkerAI::isTrashing);
    r.field("selectedReceiver", &WorkerAI::selectedReceiver);
    r.field("selectedCustomer", &WorkerAI::selectedCustomer);
    r.field("selectResourcesType", &WorkerAI::selectResourcesType);
    r.field("selectedFinishProduct", &WorkerAI::selectedFinishProduct);
    r.field("customerProAmout", &WorkerAI::customerProAmout);
    r.field("currentWaitCount", &WorkerAI::currentWaitCount);
    r.field("Max_waitCount", &WorkerAI::Max_waitCount);
    r.field("aniSpeed", &WorkerAI::aniSpeed);
    r.op("UpdateSpeed", &WorkerAI::UpdateSpeed);
    r.op("UpdateCapacity", &WorkerAI::UpdateCapacity);
    r.op("CashierStopCurrentOder", &WorkerAI::CashierStopCurrentOder);
    // Must keep the same string that workTick passes to invoke.
    r.op("StopAnimation", &WorkerAI::StopAnimation);
    r.op("SetRandomPos", &WorkerAI::SetRandomPos);
}
