#pragma once
// The trash bin: takes the top item of a carrier's stack, whatever its kind, one at a time; the item flies
// to the bin's opening, sinks to its bottom while shrinking to nothing, and is destroyed. The player empties
// its stack by standing in the bin's trigger volume; a helper asks once per work tick.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <vector>

namespace bw::platform {
class GameObject;
}

namespace bw {

class CollectedResources;

class Trash final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    bool isOpen = false;       // a carrier is being served; only a flag
    bool isCollecting = false; // an item is on its way in: nothing else is taken meanwhile
    ObjectRef PointA;          // the opening (a child of the bin)
    ObjectRef PointB;          // the bottom, where the item disappears (a child of the bin)

    /// A helper standing at the bin offers its stack: at most its top item is taken.
    void TrashFromWorker(ObjectRef worker);
    /// Takes the top item of `collected` unless an item is still in flight or the stack is empty.
    void ReduceNum(CollectedResources& collected);
    void OpenTrash() { isOpen = true; }
    void CloseTrash() { isOpen = false; }
    void WorkerLeft() { isOpen = false; }

    /// What the trigger volume's stay and exit events run for the body concerned.
    void bodyStays(const platform::GameObject& body);
    void bodyLeft(const platform::GameObject& body);

    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    platform::Routine sink(ObjectRef item);
};

} // namespace bw
