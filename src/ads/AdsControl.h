#pragma once
// Short scripted sequences for recording promotional videos, run once when their scene starts: the fall
// (the character trips, drops what it carries and gets up) or the creative opening (two speech bubbles, the
// character's cheer, then the camera moves into the game's usual view and starts following). Which one runs
// is the scene's `isFallCreative`; a scene without an AdsControl plays neither.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

namespace bw::platform {
class Camera;
class GameObject;
} // namespace bw::platform

namespace bw {

class AdsControl final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Where the creative opening's camera move ends: the factory view the sequence was made for.
    static constexpr glm::vec3 viewPosition{-3.78f, 18.22f, -21.45f};
    static constexpr float viewOrthographicSize = 14.6f;
    static constexpr glm::vec3 viewAngles{43.97f, 10.9f, 1.4f};

    // Scene settings.
    ObjectRef women;        // decoration character, hidden at the end of the creative opening
    ObjectRef player;       // the character (a Player, an Animator among its children)
    ObjectRef firstBubble;  // first speech bubble
    ObjectRef secondBubble; // second speech bubble
    bool isFallCreative = false;

    // Run-time state.
    platform::Handle<platform::Camera> cam; // the main camera, taken at start

    void start() override;

private:
    platform::Routine fallSequence();
    platform::Routine creativeOpening();
    platform::Routine cameraMove();
};

} // namespace bw
