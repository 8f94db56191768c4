#pragma once
// The crane claw that lowers the player into a factory and lifts it out: plays the claw's four clips and
// runs its own departure and pick-up moves.

#include "platform/Component.h"
#include "platform/Handle.h"

#include <glm/glm.hpp>

#include <string_view>

namespace bw::platform {
class Animation;
}

namespace bw {

class Player;

class GrabControl final : public platform::Component {
public:
    platform::Handle<platform::Animation> _animation; // the claw's clip player, found at creation

    void GrabPlayerIn();  // "GrabClosePoseAni"
    void OpenGrab();      // "GrabOpenAni"
    void CloseGrab();     // "GrabCloseAni"
    void GrabPlayerOut(); // "GrabOpenPoseAni"
    /// Rises to height 20 above where it is and removes itself.
    void MoveOut();
    /// Comes down to height 3 over the player, closes, and lifts the player to height 25.
    void MoveIn(platform::Handle<Player> player);

    void awake() override;

private:
    platform::Routine departure();
    platform::Routine pickUp(platform::Handle<Player> player);
    void play(std::string_view clip);
};

/// Moves `object` in a straight line from where it is to `target` at about `unitsPerSecond` (the step is
/// fixed from the first frame's unscaled time), placing it at the end of every frame until it is there.
platform::Routine clawMove(platform::Handle<platform::GameObject> object, glm::vec3 target, float unitsPerSecond,
                           float firstFrameSeconds);

} // namespace bw
