/*
 * Connects numbered animation channels to live child transforms. Binding stores a handle and a
 * rest pose at the channel's own index, and applying reads the pose buffer by that same index, so
 * one channel table must serve both. Channels that could not be bound are tried again on the next
 * bind.
 */
#include "platform/detail/AnimBinding.h"

#include "platform/Transform.h"

#include <cmath>

namespace bw::platform::detail {

std::vector<std::string> AnimBinding::bind(Transform& root, const std::vector<AnimChannel>& channels) {
    std::vector<std::string> missing;
    // The list only grows, so existing entries keep their handle and rest pose.
    if (targets_.size() < channels.size()) targets_.resize(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        Target& t = targets_[i];
        if (t.bound) {
            // Still there (or destroyed: then it stays unbound for good, like any destroyed child).
            continue;
        }
        const AnimChannel& channel = channels[i];
        Transform* child = channel.path.empty() ? &root : root.find(channel.path);
        if (child == nullptr) {
            // The flag outlives this call, so a later bind that still misses the child does not
            // return its path again.
            if (!t.reported) missing.push_back(channel.path);
            t.reported = true;
            continue;
        }
        t.transform = child;
        t.restPosition = child->localPosition();
        t.restRotation = child->localRotation();
        t.restScale = child->localScale();
        t.bound = true;
    }
    return missing;
}

void AnimBinding::apply(const AnimPose& pose) const {
    // A pose sized for another number of channels is applied only as far as both sides reach.
    const std::size_t n = std::min(targets_.size(), pose.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<std::uint32_t>(i);
        if (!targets_[i].bound || !pose.touched(c)) continue;
        Transform* t = targets_[i].transform.get();
        if (t == nullptr) continue;
        const Target& r = targets_[i];
        // Unchanged values are not written: a held pose then costs no transform updates downstream.
        switch (pose.property(c)) {
        case AnimProperty::Position: {
            const glm::vec3 p = r.restPosition + pose.vector(c);
            if (p != t->localPosition()) t->setLocalPosition(p);
            break;
        }
        case AnimProperty::Rotation: {
            // The rest rotation stands on the left, so the clip turns the child about its own rest
            // axes.
            const glm::quat q = r.restRotation * pose.rotation(c);
            const glm::quat now = t->localRotation();
            if (std::abs(q.x - now.x) + std::abs(q.y - now.y) + std::abs(q.z - now.z) + std::abs(q.w - now.w) > 1e-7f)
                t->setLocalRotation(q);
            break;
        }
        case AnimProperty::Scale: {
            // Factors multiply per axis: a rest scale of 2 with a factor of 1.5 gives 3.
            const glm::vec3 s = r.restScale * pose.vector(c);
            if (s != t->localScale()) t->setLocalScale(s);
            break;
        }
        }
    }
}

// Writes without comparing first, and to every bound child still alive, whether or not a pose
// touched it.
void AnimBinding::restore() const {
    for (const Target& r : targets_) {
        if (!r.bound) continue;
        Transform* t = r.transform.get();
        if (t == nullptr) continue;
        t->setLocalPosition(r.restPosition);
        t->setLocalRotation(r.restRotation);
        t->setLocalScale(r.restScale);
    }
}

} // namespace bw::platform::detail
