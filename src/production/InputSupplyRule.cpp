// Every machine of a scene can be fed: each kind it consumes comes from a ready-made pile, loose items or
// another machine that can run, and no later in the unlock sequence than the machine itself, so that no
// machine ever waits for a kind nothing in the factory makes.

#include "core/UnlockSequence.h"
#include "platform/GameObject.h"
#include "platform/SceneRules.h"
#include "production/MachineController.h"
#include "production/Receiver.h"
#include "production/SceneSupply.h"

namespace bw {

using platform::GameObject;

BW_SCENE_RULE(machineInputs) {
    const UnlockSequence sequence(roots);
    const SceneSupply supply(sequence);
    for (const MachineController* machine : supply.machines()) {
        const GameObject& object = machine->gameObject();
        const int step = sequence.stepOf(object);
        if (step >= UnlockSequence::never) continue; // never in the factory: nothing waits
        const std::string where = object.path();
        const std::vector<ResourcesType> inputs = SceneSupply::inputsOf(*machine);
        if (inputs.empty()) continue;
        if (!machine->receiver.exists())
            problems.push_back({where, "MachineController: isRequiredInput is set but receiver is missing, so it "
                                       "never takes anything"});
        for (ResourcesType kind : inputs) {
            if (kind == ResourcesType::None) {
                problems.push_back({where, "MachineController: isRequiredInput is set but firstInputType is None"});
                continue;
            }
            const SceneSupply::Source source = supply.firstSource(kind);
            if (source.object == nullptr) {
                problems.push_back({where, "MachineController: takes " + SceneSupply::kindName(kind) +
                                               ", which nothing in the scene makes (no pile, loose item or machine "
                                               "that can run makes it)"});
            } else if (source.step > step) {
                problems.push_back({where, "MachineController: is in the factory " + sequence.describeStep(step) +
                                               " but takes " + SceneSupply::kindName(kind) + ", which comes only " +
                                               sequence.describeStep(source.step) + " (" + source.object->path() +
                                               ")"});
            }
        }
    }
}

} // namespace bw
