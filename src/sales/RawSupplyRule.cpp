// A factory's raw material never runs out: a player who is slow, or buys in another order than planned,
// must always be able to make and sell again. So every kind a machine takes or a shop sells comes from a
// source that does not run dry: a ready-made pile that refills (refillInterval), a machine that needs no
// input, or a machine whose every input comes from such sources. Loose items and piles that are never
// refilled are fine as extras, never as the only source. Scenes without a level manager (test floors) are
// not factories and are not held to this.

#include "core/UnlockSequence.h"
#include "platform/GameObject.h"
#include "platform/SceneRules.h"
#include "production/BulkResources.h"
#include "production/FinishProduct.h"
#include "production/MachineController.h"
#include "production/Receiver.h"
#include "production/SceneSupply.h"
#include "sales/SellingPoint.h"

#include <set>
#include <string>
#include <vector>

namespace bw {

using platform::GameObject;

namespace {

// The kinds some present source makes without end.
std::set<ResourcesType> lastingKinds(const UnlockSequence& sequence,
                                     const std::vector<const MachineController*>& machines,
                                     const std::vector<const BulkResources*>& piles) {
    const auto present = [&](const GameObject& o) { return sequence.stepOf(o) < UnlockSequence::never; };
    std::set<ResourcesType> lasting;
    for (const BulkResources* pile : piles) {
        if (pile->refillInterval > 0.0f && pile->amount > 0 && present(pile->gameObject()))
            lasting.insert(pile->outputType);
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const MachineController* machine : machines) {
            if (!present(machine->gameObject()) || lasting.count(machine->outputType) > 0) continue;
            if (machine->isRequiredInput && !machine->isForceOn && !machine->receiver.exists()) continue;
            bool fed = true;
            for (ResourcesType kind : SceneSupply::inputsOf(*machine)) fed = fed && lasting.count(kind) > 0;
            if (!fed) continue;
            lasting.insert(machine->outputType);
            changed = true;
        }
    }
    return lasting;
}

// "/Plastic (a pile that is never refilled: give it a refillInterval)" for each source that runs dry.
std::string drySources(ResourcesType kind, const std::vector<const BulkResources*>& piles,
                       const std::vector<const MachineController*>& machines) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    for (const BulkResources* pile : piles) {
        if (pile->outputType == kind)
            add(pile->gameObject().path() + " (a pile that is never refilled: give it a refillInterval)");
    }
    for (const MachineController* machine : machines) {
        if (machine->outputType == kind) add(machine->gameObject().path() + " (a machine fed by such sources)");
    }
    return text.empty() ? "only loose items" : text;
}

} // namespace

BW_SCENE_RULE(rawSupply) {
    const UnlockSequence sequence(roots);
    if (sequence.levelManager() == nullptr) return;
    const auto present = [&](const GameObject& o) { return sequence.stepOf(o) < UnlockSequence::never; };
    std::vector<const MachineController*> machines;
    std::vector<const BulkResources*> piles;
    for (GameObject* root : roots) {
        for (const MachineController* m : root->getComponentsInChildren<MachineController>(true)) machines.push_back(m);
        for (const BulkResources* p : root->getComponentsInChildren<BulkResources>(true)) piles.push_back(p);
    }
    const SceneSupply supply(sequence);
    const std::set<ResourcesType> lasting = lastingKinds(sequence, machines, piles);
    // A kind nothing makes at all is the machine-input and shop rules' to report.
    const auto runsDry = [&](ResourcesType kind) {
        return kind != ResourcesType::None && lasting.count(kind) == 0 && supply.firstSource(kind).object != nullptr;
    };

    for (const MachineController* machine : machines) {
        if (!present(machine->gameObject())) continue;
        for (ResourcesType kind : SceneSupply::inputsOf(*machine)) {
            if (!runsDry(kind)) continue;
            problems.push_back({machine->gameObject().path(), "MachineController: takes " +
                                                                  SceneSupply::kindName(kind) +
                                                                  ", which runs out: every source of it runs dry (" +
                                                                  drySources(kind, piles, machines) + ")"});
        }
    }
    for (const BulkResources* pile : piles) {
        const FinishProduct* stack = pile->finishProduct.get();
        if (stack == nullptr || !stack->isSellable || !present(pile->gameObject())) continue;
        if (runsDry(pile->outputType))
            problems.push_back({pile->gameObject().path(),
                                "BulkResources: fills a sellable stack but is never refilled, so its customers "
                                "stop once it is empty; give it a refillInterval"});
    }
    for (GameObject* root : roots) {
        for (const SellingPoint* point : root->getComponentsInChildren<SellingPoint>(true)) {
            if (!present(point->gameObject()) || !runsDry(point->goodsType)) continue;
            problems.push_back({point->gameObject().path(), "SellingPoint: sells " +
                                                                SceneSupply::kindName(point->goodsType) +
                                                                ", which runs out: every source of it runs dry (" +
                                                                drySources(point->goodsType, piles, machines) + ")"});
        }
    }
}

} // namespace bw
