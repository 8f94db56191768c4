#pragma once

#include <btBulletCollisionCommon.h>

namespace bw::platform::detail {

/// Bullet contact generation for a capsule against a box, in closed form. Bullet's general convex path
/// (GJK, with EPA once the capsule sinks in) was the largest single cost of a step with characters and
/// items standing on box floors. This one tests the capsule's two cap centres and the point of its axis
/// nearest the box, so a capsule lying on a face gets both of its contacts in one step.
/// Registered with the world's dispatcher for both orders of the pair.
class PhysicsCapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    PhysicsCapsuleBoxAlgorithm(btPersistentManifold* manifold, const btCollisionAlgorithmConstructionInfo& ci,
                               const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                               bool swapped);
    ~PhysicsCapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_ != nullptr && ownManifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

private:
    btPersistentManifold* manifold_;
    bool ownManifold_ = false;
    bool swapped_; // body0 is the box
};

} // namespace bw::platform::detail
