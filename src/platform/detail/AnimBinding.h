#pragma once

#include "platform/Handle.h"
#include "platform/detail/AnimPose.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string>
#include <vector>

namespace bw::platform {
class Transform;
}

namespace bw::platform::detail {

/// Ties a clip set's channels to the transforms below an animated object, keeps each child's rest pose and
/// writes evaluated poses onto them. The rest pose is what a child holds when it is first bound.
class AnimBinding {
public:
    /// Binds every channel not yet bound: finds its child by path below `root` and records its rest pose.
    /// Channels bound before keep their rest pose, so re-binding after a disable never drifts. Returns the
    /// paths that were not found (each reported once by the caller).
    std::vector<std::string> bind(Transform& root, const std::vector<AnimChannel>& channels);
    /// Writes the channels `pose` touched onto their children; children gone since are skipped.
    void apply(const AnimPose& pose) const;
    /// Puts every bound child back at its rest pose.
    void restore() const;
    bool empty() const { return targets_.empty(); }

private:
    struct Target {
        Handle<Transform> transform;
        glm::vec3 restPosition{0.0f};
        glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 restScale{1.0f};
        bool bound = false;
        bool reported = false; // a missing child is reported once
    };
    std::vector<Target> targets_; // one per channel
};

} // namespace bw::platform::detail
