#pragma once

#include "platform/Handle.h"
#include "platform/MathUtil.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <string_view>
#include <vector>

namespace bw::platform {

class GameObject;

/// Local position, rotation and scale of a game object, plus the parent/child links.
/// World matrices are computed on demand and cached until something above changes.
class Transform final : public EngineObject {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}

    GameObject& gameObject() const { return *owner_; }

    glm::vec3 localPosition() const { return position_; }
    glm::quat localRotation() const { return rotation_; }
    glm::vec3 localScale() const { return scale_; }
    glm::vec3 localEulerAngles() const { return eulerFromQuat(rotation_); }
    void setLocalPosition(glm::vec3 p);
    void setLocalRotation(glm::quat q);
    void setLocalScale(glm::vec3 s);
    void setLocalEulerAngles(glm::vec3 degrees) { setLocalRotation(quatFromEuler(degrees)); }

    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
    /// The world scale as far as a rotated, scaled parent chain allows (exact without skew).
    glm::vec3 lossyScale() const;
    void setPosition(glm::vec3 p);
    void setRotation(glm::quat q);
    void setEulerAngles(glm::vec3 degrees) { setRotation(quatFromEuler(degrees)); }
    void setPositionAndRotation(glm::vec3 p, glm::quat q);

    glm::vec3 forward() const { return rotation() * vecForward; }
    glm::vec3 right() const { return rotation() * vecRight; }
    glm::vec3 up() const { return rotation() * vecUp; }
    void setForward(glm::vec3 f) { setRotation(quatLookRotation(f)); }
    void lookAt(glm::vec3 worldTarget, glm::vec3 worldUp = vecUp);
    void rotate(glm::vec3 eulerDegrees, bool inWorldSpace = false);
    void translate(glm::vec3 delta, bool inWorldSpace = false);

    glm::vec3 transformPoint(glm::vec3 local) const;
    glm::vec3 inverseTransformPoint(glm::vec3 world) const;
    glm::vec3 transformDirection(glm::vec3 local) const { return rotation() * local; }
    glm::vec3 inverseTransformDirection(glm::vec3 world) const { return glm::inverse(rotation()) * world; }

    const glm::mat4& localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    Transform* parent() const { return parent_; }
    /// Reparents, keeping the world pose when `keepWorldPose` (the default); careful: the child order of
    /// both parents changes, so do not call this while walking either list.
    void setParent(Transform* parent, bool keepWorldPose = true);
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const { return children_[static_cast<std::size_t>(index)]; }
    /// Direct child by name, or by a relative path "A/B/C".
    Transform* find(std::string_view path) const;
    bool isChildOf(const Transform& other) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    Transform* root();

    /// Bumped whenever this transform's world pose may have changed; cheap change detection for systems.
    std::uint64_t version() const;

private:
    void markDirty();

    glm::vec3 position_{0.0f};
    glm::quat rotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale_{1.0f};
    GameObject* owner_ = nullptr;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable glm::mat4 localToWorld_{1.0f};
    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool worldDirty_ = true;
    std::uint64_t version_ = 0;
};

} // namespace bw::platform
