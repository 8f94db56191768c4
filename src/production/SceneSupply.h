#pragma once

#include "core/GameTypes.h"

#include <array>
#include <string>
#include <vector>

namespace bw {

namespace platform {
class GameObject;
}

class FinishProduct;
class MachineController;
class UnlockSequence;

// What a scene file (loaded, never run) can make, kind by kind, and from which step of its unlock
// sequence: ready-made piles, loose items, and machines that can run, that is machines without inputs and
// machines whose every input kind is itself made by then. Content checks ask it whether a machine or a
// shop waits for a kind nothing in the scene makes.
class SceneSupply {
public:
    // A source of a kind: the object and the step (UnlockSequence) from which it makes the kind; no
    // object when nothing in the scene makes it.
    struct Source {
        const platform::GameObject* object = nullptr;
        int step = 0;
    };

    explicit SceneSupply(const UnlockSequence& sequence);

    // The earliest source of `kind`.
    Source firstSource(ResourcesType kind) const;
    // The step from which `machine` can run (the later of its own step and its inputs'); never when it
    // cannot run at all.
    int machineStep(const MachineController& machine) const;
    // The kinds a machine consumes: none for a machine without inputs or a forced one; None stands for a
    // missing first kind.
    static std::vector<ResourcesType> inputsOf(const MachineController& machine);
    // What fills `stack`: a machine that hands it its products or a ready-made pile, with the kind it fills
    // it with; no object when nothing does.
    Source feederOf(const FinishProduct& stack, ResourcesType& kind) const;

    const std::vector<const MachineController*>& machines() const { return machines_; }
    const UnlockSequence& sequence() const { return sequence_; }

    // "Wood (40)".
    static std::string kindName(ResourcesType kind);

private:
    struct Producer {
        const platform::GameObject* object;
        ResourcesType kind;
        int ownStep;
        const MachineController* machine; // null for a pile or a loose item
    };

    const UnlockSequence& sequence_;
    std::vector<Producer> producers_;
    std::vector<const MachineController*> machines_;
    std::vector<int> machineSteps_; // by index in machines_
    std::array<Source, platform::EnumCount<ResourcesType>::value> first_{};
};

} // namespace bw
