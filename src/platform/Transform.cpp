/*
 * Keeps a tree of local poses and works out world poses when they are asked for. The setters store
 * local values and call markDirty; localToWorld() later rebuilds the matrix and world rotation
 * together, cleaning the ancestors first. World-space setters convert through the parent and end
 * in the local setters, so change tracking has one path. Parent and child links must change
 * together, which setParent does.
 */
#include "platform/Transform.h"

#include "platform/Assert.h"
#include "platform/GameObject.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace bw::platform {
namespace {
// One counter serves all transforms and starts at 1, so two changes never share a version, and 0
// means not marked yet.
std::uint64_t nextVersion() {
    static std::uint64_t counter = 0;
    return ++counter;
}
} // namespace

// Invariant: a dirty transform has only dirty descendants, so marking can stop at one already dirty.
// Their versions were bumped when they became dirty, which is all change detection needs.
void Transform::markDirty() {
    version_ = nextVersion();
    if (worldDirty_) return;
    worldDirty_ = true;
    for (Transform* c : children_) c->markDirty();
}

std::uint64_t Transform::version() const {
    return version_;
}

void Transform::setLocalPosition(glm::vec3 p) {
    position_ = p;
    markDirty();
}

void Transform::setLocalRotation(glm::quat q) {
    rotation_ = glm::normalize(q);
    markDirty();
}

void Transform::setLocalScale(glm::vec3 s) {
    scale_ = s;
    markDirty();
}

const glm::mat4& Transform::localToWorld() const {
    if (worldDirty_) {
        // Scale applies first, then rotation, then translation. World rotation is multiplied
        // separately from the matrix, so scale never enters it.
        glm::mat4 local = glm::translate(glm::mat4(1.0f), position_) * glm::mat4_cast(rotation_);
        local = glm::scale(local, scale_);
        if (parent_ != nullptr) {
            localToWorld_ = parent_->localToWorld() * local;
            worldRotation_ = glm::normalize(parent_->rotation() * rotation_);
        } else {
            localToWorld_ = local;
            worldRotation_ = rotation_;
        }
        worldDirty_ = false;
    }
    return localToWorld_;
}

glm::vec3 Transform::position() const {
    return glm::vec3(localToWorld()[3]);
}

glm::quat Transform::rotation() const {
    localToWorld();
    return worldRotation_;
}

glm::vec3 Transform::lossyScale() const {
    // Multiplies local scales axis by axis and ignores rotation between levels: a scale of 2 under
    // a parent of 3 gives 6.
    glm::vec3 s = scale_;
    for (const Transform* p = parent_; p != nullptr; p = p->parent_) s *= p->scale_;
    return s;
}

void Transform::setPosition(glm::vec3 p) {
    if (parent_ == nullptr) {
        setLocalPosition(p);
        return;
    }
    setLocalPosition(parent_->inverseTransformPoint(p));
}

void Transform::setRotation(glm::quat q) {
    if (parent_ == nullptr) {
        setLocalRotation(q);
        return;
    }
    // Solves parent * local = q for the local rotation.
    setLocalRotation(glm::inverse(parent_->rotation()) * q);
}

void Transform::setPositionAndRotation(glm::vec3 p, glm::quat q) {
    setPosition(p);
    setRotation(q);
}

void Transform::lookAt(glm::vec3 worldTarget, glm::vec3 worldUp) {
    const glm::vec3 d = worldTarget - position();
    if (glm::length(d) < 1e-6f) return;
    setRotation(quatLookRotation(d, worldUp));
}

void Transform::rotate(glm::vec3 eulerDegrees, bool inWorldSpace) {
    const glm::quat r = quatFromEuler(eulerDegrees);
    if (inWorldSpace)
        setRotation(r * rotation());
    else
        setLocalRotation(rotation_ * r);
}

void Transform::translate(glm::vec3 delta, bool inWorldSpace) {
    // The local case rotates the delta but does not scale it, so its length stays in world units.
    setPosition(position() + (inWorldSpace ? delta : rotation() * delta));
}

glm::vec3 Transform::transformPoint(glm::vec3 local) const {
    return glm::vec3(localToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(glm::vec3 world) const {
    return glm::vec3(glm::inverse(localToWorld()) * glm::vec4(world, 1.0f));
}

void Transform::setParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_) return;
    BW_ASSERT(parent != this);
    BW_ASSERT(parent == nullptr || !parent->isChildOf(*this)); // no cycles
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();
    if (parent_ != nullptr) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_ != nullptr) parent_->children_.push_back(this);
    worldDirty_ = false; // force markDirty to propagate from here
    markDirty();
    if (keepWorldPose) {
        if (parent_ == nullptr) {
            position_ = worldPos;
            rotation_ = worldRot;
            scale_ = worldScale;
        } else {
            // The new parent's pose is divided out of the saved world pose. A world scale of 2
            // under a parent scale of 4 becomes 0.5; a parent axis of 0 cannot be divided by, so
            // that axis keeps the world scale.
            position_ = parent_->inverseTransformPoint(worldPos);
            rotation_ = glm::normalize(glm::inverse(parent_->rotation()) * worldRot);
            const glm::vec3 ps = parent_->lossyScale();
            scale_ = glm::vec3(ps.x != 0.0f ? worldScale.x / ps.x : worldScale.x,
                               ps.y != 0.0f ? worldScale.y / ps.y : worldScale.y,
                               ps.z != 0.0f ? worldScale.z / ps.z : worldScale.z);
        }
        markDirty();
    }
    owner_->onParentChanged();
}

Transform* Transform::find(std::string_view path) const {
    // Takes one name per turn: "A/B" looks for A among the children, then B among A's. The first
    // child of a duplicated name wins, an empty path returns this transform, and a missing name
    // returns null.
    const Transform* cur = this;
    while (!path.empty() && cur != nullptr) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        for (Transform* c : cur->children_) {
            if (c->owner_->name() == name) {
                next = c;
                break;
            }
        }
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

bool Transform::isChildOf(const Transform& other) const {
    // The walk starts at this transform, so it counts as a child of itself.
    for (const Transform* p = this; p != nullptr; p = p->parent_) {
        if (p == &other) return true;
    }
    return false;
}

int Transform::siblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, when size() is the last valid slot: index 9 among three children
    // becomes 2. The pose is unaffected, so nothing is marked dirty.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_ != nullptr) t = t->parent_;
    return t;
}

} // namespace bw::platform
