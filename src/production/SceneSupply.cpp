/*
 * Works out from which unlock step each kind of resource can be made in a scene. The constructor
 * gathers piles, loose items and machines from the sequence's roots into producers_, then repeats
 * passes over that list until no kind gets an earlier source. Machines depend on first_, which
 * other machines fill, so one pass is not enough when a consumer is listed before its supplier.
 * The queries afterwards only read the finished tables.
 */
#include "production/SceneSupply.h"

#include "core/UnlockSequence.h"
#include "platform/GameObject.h"
#include "player/ResourcesItem.h"
#include "production/BulkResources.h"
#include "production/FinishProduct.h"
#include "production/MachineController.h"
#include "production/Receiver.h"

#include <algorithm>

namespace bw {

using platform::GameObject;

namespace {

constexpr int kindCount = platform::EnumCount<ResourcesType>::value;

// Keeps every array access in bounds: a value outside 0 to kindCount - 1 maps to slot 0.
std::size_t indexOf(ResourcesType kind) {
    const int k = static_cast<int>(kind);
    return k >= 0 && k < kindCount ? static_cast<std::size_t>(k) : 0;
}

} // namespace

std::string SceneSupply::kindName(ResourcesType kind) {
    const std::string_view name = resourcesTypeName(kind);
    return std::string(name.empty() ? "kind" : name) + " (" + std::to_string(static_cast<int>(kind)) + ")";
}

// A missing second kind is dropped, but a missing first kind stays in the list as None, which the
// constructor turns into a machine that can never run.
std::vector<ResourcesType> SceneSupply::inputsOf(const MachineController& machine) {
    if (!machine.isRequiredInput || machine.isForceOn) return {};
    std::vector<ResourcesType> kinds{machine.firstInputType};
    if (machine.secondInputType != ResourcesType::None) kinds.push_back(machine.secondInputType);
    return kinds;
}

SceneSupply::SceneSupply(const UnlockSequence& sequence) : sequence_(sequence) {
    for (GameObject* root : sequence.roots()) {
        for (const BulkResources* pile : root->getComponentsInChildren<BulkResources>(true)) {
            if (pile->amount > 0)
                producers_.push_back(
                    {&pile->gameObject(), pile->outputType, sequence.stepOf(pile->gameObject()), nullptr});
        }
        for (const ResourcesItem* item : root->getComponentsInChildren<ResourcesItem>(true))
            producers_.push_back(
                {&item->gameObject(), item->resourcesType, sequence.stepOf(item->gameObject()), nullptr});
        for (const MachineController* machine : root->getComponentsInChildren<MachineController>(true)) {
            // machines_ and the machine entries of producers_ must grow in the same order, because
            // the rounds below pair them by counting.
            machines_.push_back(machine);
            producers_.push_back(
                {&machine->gameObject(), machine->outputType, sequence.stepOf(machine->gameObject()), machine});
        }
    }
    machineSteps_.assign(machines_.size(), UnlockSequence::never);
    // A default Source has step 0, which no producer could beat with the strict comparison below,
    // so each slot has to start at never.
    for (Source& s : first_) s = {nullptr, UnlockSequence::never};

    // Steps only fall from round to round, and each round settles at least one more machine: at most one
    // round per machine, plus the one that finds nothing changed.
    for (std::size_t round = 0; round <= machines_.size(); ++round) {
        bool changed = false;
        std::size_t machineIndex = 0;
        for (const Producer& p : producers_) {
            int step = p.ownStep;
            if (p.machine != nullptr) {
                const std::vector<ResourcesType> inputs = inputsOf(*p.machine);
                // A machine that needs input but has no receiver cannot be supplied, whatever the
                // scene makes.
                const bool fed = !p.machine->isRequiredInput || p.machine->isForceOn || p.machine->receiver.exists();
                if (!fed) step = UnlockSequence::never;
                // The latest requirement decides: with an own step of 2 and inputs first made at
                // steps 1 and 4, the machine runs from step 4. One input still at never keeps it
                // at never for this round.
                for (ResourcesType kind : inputs)
                    step = std::max(step,
                                    kind == ResourcesType::None ? UnlockSequence::never : first_[indexOf(kind)].step);
                // Stored before the output kind is checked, so a machine whose output is None
                // still gets its step.
                if (step < machineSteps_[machineIndex]) machineSteps_[machineIndex] = step;
                ++machineIndex;
            }
            if (p.kind == ResourcesType::None || step >= UnlockSequence::never) continue;
            Source& best = first_[indexOf(p.kind)];
            // The strict comparison keeps the first producer found on a tie and lets the rounds
            // come to an end.
            if (step < best.step) {
                best = {p.object, step};
                changed = true;
            }
        }
        if (!changed) break;
    }
}

SceneSupply::Source SceneSupply::firstSource(ResourcesType kind) const {
    const Source& s = first_[indexOf(kind)];
    if (kind == ResourcesType::None || s.object == nullptr) return {nullptr, UnlockSequence::never};
    return s;
}

int SceneSupply::machineStep(const MachineController& machine) const {
    for (std::size_t i = 0; i < machines_.size(); ++i) {
        if (machines_[i] == &machine) return machineSteps_[i];
    }
    return UnlockSequence::never;
}

// Machines are searched before piles, so a machine wins when both point at the same stack.
// Machines with isPhysic set do not count as feeders.
SceneSupply::Source SceneSupply::feederOf(const FinishProduct& stack, ResourcesType& kind) const {
    for (std::size_t i = 0; i < machines_.size(); ++i) {
        const MachineController& m = *machines_[i];
        if (m.finishProduct.get() != &stack || m.isPhysic) continue;
        kind = m.outputType;
        return {&m.gameObject(), machineSteps_[i]};
    }
    for (const Producer& p : producers_) {
        if (p.machine != nullptr) continue;
        const BulkResources* pile = p.object->getComponent<BulkResources>();
        if (pile == nullptr || pile->finishProduct.get() != &stack) continue;
        kind = pile->outputType;
        // A pile waits for no input, so its own step is the answer.
        return {p.object, p.ownStep};
    }
    // `kind` is filled in even when nothing feeds the stack, so the caller can still name what it
    // is meant to hold.
    kind = stack.finishProductType;
    return {nullptr, UnlockSequence::never};
}

} // namespace bw
