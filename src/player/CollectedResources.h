#pragma once
// A carrier's stack of items (the player's own stack, a helper's, a back-held money stack). It only adds,
// places and re-places items; givers call AddResouces after checking isFull, takers edit
// `collectedResources` directly and then, for the player's stack, clear isFull and call RepositionResource.
// Names are part of the scene format (AddResouces and isBackHoldiing are spelled so); keep them.

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace bw::platform {
class GameObject;
}

namespace bw {

class CollectedResources final : public platform::Component {
public:
    /// The carried items: the bottom (first) at index 0, the top (latest) at the end.
    std::vector<platform::Handle<platform::GameObject>> collectedResources;
    std::int32_t capacity = 5;
    /// Set when an addition makes the count reach capacity; cleared only by takers, a fall and capacity
    /// updates. AddResouces never refuses an item by itself.
    bool isFull = false;
    float resourcesMovingSpeed = 10.0f;            // flight speed parameter: each half of a flight lasts 0.5 / speed s
    platform::Handle<platform::GameObject> MaxObj; // template of the max marker
    platform::Handle<platform::GameObject> MaxIndicator; // the marker while shown
    bool IsMaxShown = false;
    bool isBackHoldiing = false; // items go into columns on the carrier's back
    bool isFastStacking = false; // items are placed at once instead of flying

    /// Appends the item, makes it a child of the carrier (keeping its world pose, from which it flies),
    /// places it, and sets isFull once the count reaches capacity.
    void AddResouces(platform::Handle<platform::GameObject> resource);
    /// Places or flies the item to the slot of the current count.
    void SetPosition(platform::Handle<platform::GameObject> resource);
    /// Slides every item of a front stack to the slot of its index; a back stack keeps its gaps.
    void RepositionResource();
    void AddMax();
    void RemoveMax();
    /// Throws every item off the carrier (they lie loose again 3 s later), empties the list, clears isFull.
    void ObjectFall();

    /// The slot of the n-th item (counted from 1) in the carrier's local frame, for this carrier.
    glm::vec3 slotFor(int n) const;
    /// Whether this is the player's stack: the carrier also holds the Player component.
    bool isPlayerStack() const;
    int count() const { return static_cast<int>(collectedResources.size()); }

    void lateUpdate() override;

private:
    // Arched flight in two halves to `target`, in the local frame of `expectedParent`; stops when the item
    // changes hands on the way. `landsOnStack` plays the landing feedback at the end.
    platform::Routine flight(platform::Handle<platform::GameObject> item, glm::vec3 target,
                             platform::Handle<platform::Transform> expectedParent, float speed, bool landsOnStack);
    // Straight slide at 10 units per second in physics steps.
    platform::Routine slide(platform::Handle<platform::GameObject> item, glm::vec3 target);
    platform::Routine settleAfterFall(platform::Handle<platform::GameObject> item);
    void landingFeedback(int n, glm::vec3 slot);
    // One routine moves an item at a time: a new move replaces the one still running.
    void replaceMove(const platform::GameObject& item, platform::RoutineId id);

    std::unordered_map<std::uint32_t, platform::RoutineId> moves_; // item slot -> its running move
};

} // namespace bw
