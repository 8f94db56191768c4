#pragma once
// A carried thing: names its kind, lies loose until the player touches it (then it joins the player's
// stack for good), and offers machines the straight placement and the growth from nothing.

#include "core/GameTypes.h"
#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

namespace bw::platform {
class GameObject;
}

namespace bw {

class Player;

class ResourcesItem final : public platform::Component {
public:
    bool isCollected = false; // picked up from the ground once: never reacts to the player again
    platform::Handle<Player> player;
    ResourcesType resourcesType = ResourcesType::None;
    bool isMoving = false; // a machine's placement or growth is moving it
    bool isPhysic = false; // lies loose with its own physics body and solid collider

    /// Picks this loose item up for the player.
    void BeingCollected();
    /// Moves the item straight to local `targetPos` at `speed` units per second, in physics steps.
    void MoveToPosition(float speed, glm::vec3 targetPos);
    /// Grows `_resource` from scale 0 over `speed` seconds (the scale stops at `speed` when below 1).
    void StartScaleOne(float speed, platform::Handle<platform::GameObject> _resource);

    /// A body touched or left the item's trigger volume.
    void touchedBy(const platform::GameObject& body);
    void leftBy(const platform::GameObject& body);

    void start() override;
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    platform::Routine moveToPosition(float speed, glm::vec3 target);
    platform::Routine scaleOne(float duration, platform::Handle<platform::GameObject> resource);
    void finishPositioning();
};

} // namespace bw
