#pragma once
// An animal of a field: walks to random points of its field's area (a box volume), pausing between walks,
// at its own height.

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

namespace bw::platform {
class Animation;
class BoxCollider;
} // namespace bw::platform

namespace bw {

class LittleCowControl final : public platform::Component {
public:
    platform::Handle<platform::BoxCollider> FieldArea;
    platform::Handle<platform::Animation> _animation; // found at creation

    /// A random point of the box volume, in world coordinates.
    glm::vec3 GetRandomPointInsideCollider(const platform::BoxCollider& boxCollider);

    void awake() override;
    void onEnable() override;

private:
    platform::Routine wander();
};

} // namespace bw
