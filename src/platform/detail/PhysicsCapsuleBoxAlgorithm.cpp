/*
 * Generates contacts between a capsule and a box by working in the box's own frame, where the box
 * is axis-aligned and centred on the origin. The constructor obtains a contact manifold,
 * processCollision fills it on each call, and the destructor gives it back if it was obtained
 * here. processCollision reduces the capsule to its axis segment, rejects distant pairs with
 * segmentBoxDistance2, then asks nearestOnBoxSurface for a contact at each sampled axis point. The
 * swapped flag, fixed at creation, decides which body is read as the capsule.
 */
#include "platform/detail/PhysicsCapsuleBoxAlgorithm.h"

#include "platform/detail/PhysicsShape.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace bw::platform::detail {

namespace {

glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}

} // namespace

PhysicsCapsuleBoxAlgorithm::PhysicsCapsuleBoxAlgorithm(btPersistentManifold* manifold,
                                                       const btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1, bool swapped)
    : btActivatingCollisionAlgorithm(ci, body0, body1), manifold_(manifold), swapped_(swapped) {
    const btCollisionObject* capsule = (swapped ? body1 : body0)->getCollisionObject();
    const btCollisionObject* box = (swapped ? body0 : body1)->getCollisionObject();
    // The manifold is requested with the capsule first, whichever order the pair came in. If the
    // dispatcher refuses the pair, manifold_ stays null and processCollision returns at once.
    if (manifold_ == nullptr && m_dispatcher->needsCollision(capsule, box)) {
        manifold_ = m_dispatcher->getNewManifold(capsule, box);
        ownManifold_ = true;
    }
}

PhysicsCapsuleBoxAlgorithm::~PhysicsCapsuleBoxAlgorithm() {
    if (ownManifold_ && manifold_ != nullptr) m_dispatcher->releaseManifold(manifold_);
}

void PhysicsCapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* body0,
                                                  const btCollisionObjectWrapper* body1, const btDispatcherInfo&,
                                                  btManifoldResult* result) {
    if (manifold_ == nullptr) return;
    const btCollisionObjectWrapper* capsuleWrap = swapped_ ? body1 : body0;
    const btCollisionObjectWrapper* boxWrap = swapped_ ? body0 : body1;
    const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
    const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
    result->setPersistentManifold(manifold_);

    // The capsule's axis segment in the box frame.
    const btTransform& boxToWorld = boxWrap->getWorldTransform();
    const btTransform worldToBox = boxToWorld.inverse();
    btVector3 halfAxis(0, 0, 0);
    // Bullet's half height excludes the caps, so plus and minus this vector are the two cap
    // centres.
    halfAxis[capsule->getUpAxis()] = capsule->getHalfHeight();
    const btTransform& capsuleToWorld = capsuleWrap->getWorldTransform();
    const glm::vec3 a = toGlm(worldToBox * (capsuleToWorld * -halfAxis));
    const glm::vec3 b = toGlm(worldToBox * (capsuleToWorld * halfAxis));
    const glm::vec3 h = toGlm(box->getHalfExtentsWithMargin());
    const float radius = capsule->getRadius();
    const float threshold = manifold_->getContactBreakingThreshold();

    float tNearest = 0.0f;
    const float nearest2 = segmentBoxDistance2(a, b - a, h, tNearest);
    // Contacts are made slightly before touching. With radius 0.5 and threshold 0.02, the axis
    // must come within 0.52 of the box.
    if (nearest2 < (radius + threshold) * (radius + threshold)) {
        // The two cap centres, and the axis point nearest the box when it lies clearly between them.
        const float length = glm::length(b - a);
        // The third point must be 0.05 units of length away from both ends, expressed here as a
        // fraction of the axis. A length of 1 admits tNearest between 0.05 and 0.95; a length of
        // 0.1 or less gives 0.5, which admits none. The 1.0 for a zero length avoids the division
        // and also admits none.
        const float minGap = length > 0.0f ? std::min(0.5f, 0.05f / length) : 1.0f;
        const float ts[3] = {0.0f, 1.0f, tNearest};
        const int n = tNearest > minGap && tNearest < 1.0f - minGap ? 3 : 2;
        for (int i = 0; i < n; ++i) {
            const BoxSurfacePoint c = nearestOnBoxSurface(a + (b - a) * ts[i], h);
            const float distance = c.distance - radius;
            if (distance >= threshold) continue;
            // The normal points from the box to the capsule and is only rotated, while the point
            // on the box takes the full transform. A negative distance means penetration.
            result->addContactPoint(boxToWorld.getBasis() * toBt(c.normal), boxToWorld * toBt(c.onBox), distance);
        }
    }
    // This runs even when the distance test failed, so points kept from earlier steps are dropped
    // once the shapes have moved apart.
    if (ownManifold_) result->refreshContactPoints();
}

btCollisionAlgorithm*
PhysicsCapsuleBoxAlgorithm::CreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                 const btCollisionObjectWrapper* body0,
                                                                 const btCollisionObjectWrapper* body1) {
    // The dispatcher supplies the memory, hence the placement new. Passing a null manifold makes
    // the constructor request one.
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(PhysicsCapsuleBoxAlgorithm));
    return new (mem) PhysicsCapsuleBoxAlgorithm(nullptr, ci, body0, body1, m_swapped);
}

} // namespace bw::platform::detail
