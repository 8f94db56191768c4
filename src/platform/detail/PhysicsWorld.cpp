#include "platform/detail/PhysicsWorld.h"

#include "platform/Assert.h"
#include "platform/detail/PhysicsCapsuleBoxAlgorithm.h"
#include "platform/detail/TriggerGrid.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace bw::platform::detail {

namespace {

constexpr std::uint32_t noBody = 0xffffffffu;
// Scale below which a collider axis counts as collapsed (a pop-in starting at 0).
constexpr float minScale = 1e-5f;
// Bullet's default box margin, reduced for thin boxes so that it never exceeds the box.
constexpr float boxMargin = 0.04f;
// Sweep-and-prune bounds and capacity. Objects beyond the bounds still collide, clamped to the edge; the
// capacity counts Bullet objects (bodies and static solids), far above any scene's.
constexpr float sweepBounds = 4000.0f;
constexpr unsigned sweepCapacity = 32768;
static_assert(PhysicsWorld::maxSolidObjects + 2 == sweepCapacity, "one handle short of the table, and Bullet's own");

// Collision groups of the solids in Bullet (triggers never go there): dynamic bodies meet everything,
// kinematic bodies and statics meet dynamic bodies only. Explicit groups matter: without them Bullet
// files a kinematic body under the static group.
constexpr int dynamicGroup = 1;
constexpr int staticGroup = 2;
constexpr int kinematicGroup = 4;
constexpr int dynamicMask = -1;
constexpr int kinematicMask = dynamicGroup;
constexpr int staticMask = dynamicGroup;

btVector3 toBt(glm::vec3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion toBt(glm::quat q) {
    return {q.x, q.y, q.z, q.w};
}
glm::vec3 toGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
glm::quat toGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

std::uint64_t key(PhysicsWorld::ColliderId id) {
    return (std::uint64_t(id.index) << 32) | id.generation;
}

// Drag in the v *= 1 / (1 + drag dt) sense, applied by the world before each Bullet step. (Bullet's own
// damping, v *= (1 - d)^dt, needs d = 1 - (1 + drag dt)^(-1/dt), which rounds to exactly 1 in single
// precision for drags above about 20 and then stops a body dead every step.)
// One penetrating contact of a character move: the push-out direction and depth.
struct SlideHit {
    glm::vec3 normal;
    float depth;
};

float dragFactor(float drag, float dt) {
    if (drag <= 0.0f || dt <= 0.0f) return 1.0f;
    return 1.0f / (1.0f + drag * dt);
}

float shapeVolume(const PhysicsShape& s) {
    constexpr float pi = std::numbers::pi_v<float>;
    switch (s.type) {
    case ShapeType::Box:
        return 8.0f * s.halfExtents.x * s.halfExtents.y * s.halfExtents.z;
    case ShapeType::Sphere:
        return 4.0f / 3.0f * pi * s.radius * s.radius * s.radius;
    case ShapeType::Capsule:
        return pi * s.radius * s.radius * 2.0f * glm::length(s.segmentHalf) +
               4.0f / 3.0f * pi * s.radius * s.radius * s.radius;
    }
    return 0.0f;
}

struct Pose {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

Pose compose(const Pose& a, const Pose& b) {
    return {a.position + a.rotation * b.position, a.rotation * b.rotation};
}
Pose inverse(const Pose& a) {
    const glm::quat inv = glm::inverse(a.rotation);
    return {inv * -a.position, inv};
}

struct WakeCallback final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object != nullptr && !object->isStaticOrKinematicObject()) object->activate();
        return true;
    }
};

} // namespace

struct PhysicsWorld::Impl {
    struct Body {
        std::uint32_t generation = 0;
        bool alive = false;
        float mass = 1.0f;
        float linearDrag = 0.0f;
        float angularDrag = 0.0f;
        bool kinematic = false;
        bool useGravity = true;
        glm::bvec3 freeze{false};
        float sleepThreshold = 0.0f;
        std::uint64_t user = 0;
        std::unique_ptr<btRigidBody> rb;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btEmptyShape> empty;
        std::vector<std::unique_ptr<btCollisionShape>> shapes; // the solid colliders' shapes, as built last
        std::vector<std::uint32_t> colliders;                  // attached, in attach order

        glm::vec3 com{0.0f}; // centre of mass in the body frame
        bool inWorld = false;
        bool shapeDirty = true;
        bool moved = true; // trigger shapes need placing again
    };

    struct Collider {
        std::uint32_t generation = 0;
        bool alive = false;
        ColliderShape shape;
        bool isTrigger = false;
        bool enabled = true;
        std::uint64_t user = 0;
        Pose pose; // world pose of the collider's object (static colliders)
        glm::vec3 scale{1.0f};
        std::uint32_t body = noBody;
        Pose local;         // pose relative to the body's pose (attached colliders)
        PhysicsShape world; // placed shape, current as of the last step (or the last change)
        Aabb bounds;
        PhysicsShape inBody;      // attached: the shape in the body's centre-of-mass frame
        bool inBodyValid = false; // cleared by any change to the shape, the scale, the pose or the body
        // A static solid's own Bullet object. Solids on a body are part of the body's shape instead, which
        // the body owns; triggers are not in Bullet at all.
        std::unique_ptr<btCollisionShape> objectShape;
        std::unique_ptr<btCollisionObject> object;
        bool objectPending = false; // the Bullet object is brought in line at the next step
        // On a body: its pairs with the static colliders as found at step `staticPairsStep`, a range of
        // staticPairs, for the shape, trigger flag and statics they were found for. They hold while those do.
        bool staticPairsValid = false;
        bool staticPairsTrigger = false;
        std::uint64_t staticPairsStep = 0;
        std::uint64_t staticPairsStatics = 0;
        std::uint32_t staticPairsBegin = 0;
        std::uint32_t staticPairsCount = 0;
        PhysicsShape staticPairsShape;

        bool active() const {
            return alive && enabled && std::abs(scale.x) > minScale && std::abs(scale.y) > minScale &&
                   std::abs(scale.z) > minScale;
        }
    };

    struct Pair {
        std::uint64_t triggerKey; // key(trigger), the sort order
        std::uint64_t otherKey;
        ColliderId trigger;
        ColliderId other;
        std::uint64_t triggerUser;
        std::uint64_t otherUser;
        bool operator<(const Pair& o) const {
            return triggerKey != o.triggerKey ? triggerKey < o.triggerKey : otherKey < o.otherKey;
        }
        bool operator==(const Pair& o) const { return triggerKey == o.triggerKey && otherKey == o.otherKey; }
    };

    Impl() : dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
        boxCapsule.m_swapped = true;
        dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox);
        dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule);
        // The same for contact queries (the character move), which Bullet dispatches separately.
        dispatcher.registerClosestPointsCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleBox);
        dispatcher.registerClosestPointsCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxCapsule);
        world.setGravity(toBt(gravity));
        // Statics are re-bounded explicitly when they move; Bullet would otherwise refresh every AABB.
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (Collider& c : colliders) {
            if (c.object) world.removeCollisionObject(c.object.get());
        }
        for (Body& b : bodies) {
            if (b.inWorld) world.removeRigidBody(b.rb.get());
        }
    }

    btDefaultCollisionConfiguration config;
    PhysicsCapsuleBoxAlgorithm::CreateFunc capsuleBox;
    PhysicsCapsuleBoxAlgorithm::CreateFunc boxCapsule;
    btCollisionDispatcher dispatcher;
    // Sweep and prune suits many bodies moving a little each step under one big floor: Bullet's default
    // dynamic tree re-inserted every moving body's leaf each step. No ray queries, so no ray accelerator.
    bt32BitAxisSweep3 broadphase{btVector3(-sweepBounds, -sweepBounds, -sweepBounds),
                                 btVector3(sweepBounds, sweepBounds, sweepBounds), sweepCapacity, nullptr, true};
    std::size_t bulletObjects = 0;
    std::size_t refusedObjects = 0; // solids and bodies left out of Bullet because it was full
    std::size_t objectLimit = PhysicsWorld::maxSolidObjects;
    std::vector<std::uint32_t> pendingObjects; // colliders whose Bullet object waits for the next step
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    float dampingDt = 0.02f; // step length the Bullet damping factors were computed for
    std::uint64_t steps = 0;

    std::vector<Body> bodies;
    std::vector<Collider> colliders;
    std::vector<std::uint32_t> freeBodies;
    std::vector<std::uint32_t> freeColliders;

    // Trigger state.
    bool staticsDirty = true;           // which colliders are static triggers and solids may have changed
    bool staticTriggerGridDirty = false; // a static trigger moved
    bool staticSolidGridDirty = false;
    std::uint64_t staticsVersion = 0; // counts rebuilds of the static lists and grids
    std::vector<Pair> staticPairs;    // this step's pairs of body colliders with statics, by collider
    std::vector<Pair> nextStaticPairs;
    std::vector<std::uint32_t> staticTriggers; // grid item -> collider
    std::vector<std::uint32_t> staticSolids;
    TriggerGrid staticTriggerGrid;
    TriggerGrid staticSolidGrid;
    TriggerGrid bodyGrid;
    std::vector<std::uint32_t> bodyColliders; // this step's active colliders on bodies
    std::vector<std::uint32_t> bodyTriggers;
    std::vector<Aabb> scratchBounds;
    std::vector<Pair> overlaps; // sorted, as of the last step
    std::vector<Pair> current;
    std::vector<TriggerEvent> events;
    std::vector<SlideHit> slideHits; // scratch of moveAndSlide

    Body* body(BodyId id) {
        if (id.index >= bodies.size()) return nullptr;
        Body& b = bodies[id.index];
        return b.alive && b.generation == id.generation ? &b : nullptr;
    }
    const Body* body(BodyId id) const { return const_cast<Impl*>(this)->body(id); }
    Collider* collider(ColliderId id) {
        if (id.index >= colliders.size()) return nullptr;
        Collider& c = colliders[id.index];
        return c.alive && c.generation == id.generation ? &c : nullptr;
    }
    const Collider* collider(ColliderId id) const { return const_cast<Impl*>(this)->collider(id); }
    ColliderId idOf(std::uint32_t index) const { return {index, colliders[index].generation}; }

    // Pose of the body's object, from Bullet's centre-of-mass transform.
    Pose bodyPose(const Body& b) const {
        const btTransform& t = b.rb->getWorldTransform();
        const glm::quat r = toGlm(t.getRotation());
        return {toGlm(t.getOrigin()) - r * b.com, r};
    }
    btTransform bulletTransform(const Body& b, const Pose& p) const {
        return btTransform(toBt(p.rotation), toBt(p.position + p.rotation * b.com));
    }

    Pose colliderObjectPose(const Collider& c) const {
        if (c.body == noBody) return c.pose;
        return compose(bodyPose(bodies[c.body]), c.local);
    }

    PhysicsShape place(const Collider& c, const Pose& objectPose) const {
        return PhysicsShape::place(c.shape.type, c.shape.halfExtents, c.shape.radius, c.shape.height, c.shape.axis,
                                   c.shape.center, objectPose.position, objectPose.rotation, c.scale);
    }

    void updatePlacement(Collider& c) {
        if (c.body == noBody) {
            c.world = place(c, c.pose);
        } else {
            // One rotation and one offset from the body's Bullet transform; the local shape is cached.
            const Body& b = bodies[c.body];
            if (!c.inBodyValid) {
                c.inBody = place(c, Pose{c.local.position - b.com, c.local.rotation});
                c.inBodyValid = true;
            }
            const btTransform& t = b.rb->getWorldTransform();
            const btMatrix3x3& m = t.getBasis();
            const glm::mat3 r(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
            c.world = c.inBody;
            c.world.center = toGlm(t.getOrigin()) + r * c.inBody.center;
            if (c.world.type == ShapeType::Box) c.world.axes = r * c.inBody.axes;
            if (c.world.type == ShapeType::Capsule) c.world.segmentHalf = r * c.inBody.segmentHalf;
        }
        c.bounds = c.world.bounds();
    }

    // The collider's shape in its object's frame, and the offset of the shape's centre in that frame.
    std::unique_ptr<btCollisionShape> makeBulletShape(const Collider& c, glm::vec3& centerOut) const {
        const PhysicsShape s = place(c, Pose{});
        centerOut = s.center;
        switch (s.type) {
        case ShapeType::Box: {
            auto box = std::make_unique<btBoxShape>(toBt(s.halfExtents));
            const float minHalf = std::min(s.halfExtents.x, std::min(s.halfExtents.y, s.halfExtents.z));
            box->setMargin(std::min(boxMargin, 0.5f * minHalf));
            return box;
        }
        case ShapeType::Sphere:
            return std::make_unique<btSphereShape>(s.radius);
        case ShapeType::Capsule: {
            const float length = 2.0f * glm::length(s.segmentHalf);
            switch (std::clamp(c.shape.axis, 0, 2)) {
            case 0:
                return std::make_unique<btCapsuleShapeX>(s.radius, length);
            case 2:
                return std::make_unique<btCapsuleShapeZ>(s.radius, length);
            default:
                return std::make_unique<btCapsuleShape>(s.radius, length);
            }
        }
        }
        return nullptr;
    }

    // --- statics ---------------------------------------------------------------------------------------

    void wakeBodiesIn(const btVector3& min, const btVector3& max) {
        WakeCallback wake;
        broadphase.aabbTest(min, max, wake);
    }

    void removeObject(Collider& c) {
        if (!c.object) return;
        btVector3 min, max;
        c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), min, max);
        world.removeCollisionObject(c.object.get());
        --bulletObjects;
        c.object.reset();
        wakeBodiesIn(min, max);
    }

    bool wantsObject(const Collider& c) const { return c.active() && !c.isTrigger && c.body == noBody; }

    btTransform objectTransform(const Collider& c, glm::vec3 center) const {
        const Pose p = colliderObjectPose(c);
        return btTransform(toBt(p.rotation), toBt(p.position + p.rotation * center));
    }

    // Brings a static solid's Bullet object in line with the collider's settings: removed, or created anew
    // with the current shape.
    void syncObject(Collider& c) {
        removeObject(c);
        c.objectShape.reset();
        if (!wantsObject(c)) return;
        glm::vec3 center;
        c.objectShape = makeBulletShape(c, center);
        c.object = std::make_unique<btCollisionObject>();
        c.object->setCollisionShape(c.objectShape.get());
        c.object->setWorldTransform(objectTransform(c, center));
        c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // The sweep's handle table is fixed in size; running out would corrupt it. The solid is left out
        // (it collides with nothing) and counted; the engine reports it.
        if (bulletObjects >= objectLimit) {
            c.object.reset();
            c.objectShape.reset();
            ++refusedObjects;
            return;
        }
        world.addCollisionObject(c.object.get(), staticGroup, staticMask);
        // The sweep's new handle keeps no bounds of its own until they are set once; bounds queries
        // (the character move's contact test) read them.
        world.updateSingleAabb(c.object.get());
        ++bulletObjects;
        // Statics never need to be active; a sleeping body against a sleeping static is not re-tested.
        c.object->setActivationState(ISLAND_SLEEPING);
        btVector3 min, max;
        c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), min, max);
        wakeBodiesIn(min, max);
    }

    void movedStatic(Collider& c) {
        if (c.object) {
            btVector3 oldMin, oldMax;
            c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), oldMin, oldMax);
            glm::vec3 center = place(c, Pose{}).center;
            c.object->setWorldTransform(objectTransform(c, center));
            world.updateSingleAabb(c.object.get());
            btVector3 min, max;
            c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), min, max);
            min.setMin(oldMin);
            max.setMax(oldMax);
            wakeBodiesIn(min, max);
        }
        updatePlacement(c);
        // Which statics there are stays the same: only the moved one's grid is built again.
        if (c.active()) (c.isTrigger ? staticTriggerGridDirty : staticSolidGridDirty) = true;
    }

    // Any change to a collider's shape, flags or attachment.
    void changedCollider(Collider& c) {
        c.inBodyValid = false;
        if (c.body != noBody) {
            Body& b = bodies[c.body];
            b.shapeDirty = true;
            b.moved = true;
        } else {
            staticsDirty = true;
        }
        // A collider made and then set up before the next step (a trigger flag, a shape, a body) enters
        // Bullet once, as what it ends up being, and a trigger never does: adding to and removing from the
        // sweep costs time in proportion to all its objects.
        if (!c.objectPending) {
            c.objectPending = true;
            pendingObjects.push_back(std::uint32_t(&c - colliders.data()));
        }
        updatePlacement(c);
    }

    void syncPendingObjects() {
        for (std::uint32_t index : pendingObjects) {
            Collider& c = colliders[index];
            if (!c.objectPending) continue;
            c.objectPending = false;
            if (c.alive) syncObject(c);
        }
        pendingObjects.clear();
    }

    // --- bodies ----------------------------------------------------------------------------------------

    void applyDampingAndSleep(Body& b) {
        b.rb->setDamping(0.0f, 0.0f); // drag is applied by the world, see dragFactor
        const float v = std::sqrt(2.0f * std::max(b.sleepThreshold, 0.0f));
        b.rb->setSleepingThresholds(v, v);
    }

    void applyGravity(Body& b) {
        int flags = b.rb->getFlags();
        if (b.useGravity) {
            b.rb->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
            b.rb->setGravity(toBt(gravity));
        } else {
            b.rb->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
            b.rb->setGravity(btVector3(0, 0, 0));
        }
    }

    // Rebuilds the body's collision shape from its solid colliders (centre of mass at their volume-weighted
    // centroid) and re-adds it to the world with its mass, kinematic state and groups. Keeps the pose of
    // the body's object and the velocities.
    void rebuildBody(Body& b) {
        const Pose pose = bodyPose(b);
        if (b.inWorld) {
            world.removeRigidBody(b.rb.get());
            --bulletObjects;
            b.inWorld = false;
        }
        b.rb->setCollisionShape(nullptr);
        b.compound.reset();
        b.shapes.clear();

        struct Child {
            std::uint32_t collider;
            btCollisionShape* shape;
            Pose pose; // shape frame relative to the body frame
            float volume;
        };
        std::vector<Child> children;
        glm::vec3 weighted{0.0f};
        float volume = 0.0f;
        for (std::uint32_t ci : b.colliders) {
            const Collider& c = colliders[ci];
            if (c.isTrigger || !c.active()) continue;
            glm::vec3 center;
            b.shapes.push_back(makeBulletShape(c, center));
            const Pose shapePose{c.local.position + c.local.rotation * center, c.local.rotation};
            const float v = std::max(shapeVolume(place(c, Pose{})), 1e-9f);
            children.push_back({ci, b.shapes.back().get(), shapePose, v});
            weighted += shapePose.position * v;
            volume += v;
        }
        b.com = volume > 0.0f ? weighted / volume : glm::vec3(0.0f);
        for (std::uint32_t ci : b.colliders) colliders[ci].inBodyValid = false;

        btCollisionShape* shape = nullptr;
        const bool single =
            children.size() == 1 &&
            (colliders[children[0].collider].shape.type == ShapeType::Sphere ||
             std::abs(std::abs(glm::dot(children[0].pose.rotation, glm::quat(1, 0, 0, 0))) - 1.0f) < 1e-6f);
        if (children.empty()) {
            if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
            shape = b.empty.get();
        } else if (single) {
            shape = children[0].shape;
        } else {
            b.compound = std::make_unique<btCompoundShape>(false, int(children.size()));
            for (const Child& ch : children) {
                const btTransform t(toBt(ch.pose.rotation), toBt(ch.pose.position - b.com));
                b.compound->addChildShape(t, ch.shape);
            }
            shape = b.compound.get();
        }
        b.rb->setCollisionShape(shape);

        // Mass 0 marks a Bullet body static; the kinematic flag on top makes it a kinematic one.
        btVector3 inertia(0, 0, 0);
        if (b.kinematic) {
            b.rb->setMassProps(0.0f, inertia);
            b.rb->setCollisionFlags(b.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            b.rb->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            const float mass = std::max(b.mass, 1e-6f);
            if (!children.empty()) shape->calculateLocalInertia(mass, inertia);
            b.rb->setMassProps(mass, inertia);
            b.rb->setCollisionFlags(b.rb->getCollisionFlags() &
                                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
            if (b.rb->getActivationState() == DISABLE_DEACTIVATION) b.rb->forceActivationState(ACTIVE_TAG);
            b.rb->activate(true);
        }
        b.rb->updateInertiaTensor();
        b.rb->setAngularFactor(btVector3(b.freeze.x ? 0.0f : 1.0f, b.freeze.y ? 0.0f : 1.0f, b.freeze.z ? 0.0f : 1.0f));
        applyDampingAndSleep(b);
        b.rb->setCenterOfMassTransform(bulletTransform(b, pose));
        if (bulletObjects >= objectLimit) { // see addCollisionObject above
            ++refusedObjects;
            b.shapeDirty = false;
            return;
        }
        if (b.kinematic) {
            world.addRigidBody(b.rb.get(), kinematicGroup, kinematicMask);
        } else {
            applyGravity(b);
            world.addRigidBody(b.rb.get(), dynamicGroup, dynamicMask);
        }
        ++bulletObjects;
        b.inWorld = true;
        b.shapeDirty = false;
        b.moved = true;
    }

    void detach(Collider& c) {
        if (c.body == noBody) return;
        c.pose = colliderObjectPose(c);
        Body& b = bodies[c.body];
        b.colliders.erase(std::find(b.colliders.begin(), b.colliders.end(), std::uint32_t(&c - colliders.data())));
        b.shapeDirty = true;
        c.body = noBody;
    }

    // --- triggers --------------------------------------------------------------------------------------

    Pair makePair(std::uint32_t trigger, std::uint32_t other) const {
        const Collider& t = colliders[trigger];
        const Collider& o = colliders[other];
        if (o.isTrigger && other < trigger) {
            const ColliderId a = idOf(other), b = idOf(trigger);
            return {key(a), key(b), a, b, o.user, t.user};
        }
        const ColliderId a = idOf(trigger), b = idOf(other);
        return {key(a), key(b), a, b, t.user, o.user};
    }
    void addPair(std::uint32_t trigger, std::uint32_t other) { current.push_back(makePair(trigger, other)); }

    static bool sameShape(const PhysicsShape& a, const PhysicsShape& b) {
        return a.type == b.type && a.center == b.center && a.axes == b.axes && a.halfExtents == b.halfExtents &&
               a.radius == b.radius && a.segmentHalf == b.segmentHalf;
    }

    void rebuildStatics() {
        staticTriggers.clear();
        staticSolids.clear();
        for (std::uint32_t i = 0; i < colliders.size(); ++i) {
            const Collider& c = colliders[i];
            if (c.body != noBody || !c.active()) continue;
            (c.isTrigger ? staticTriggers : staticSolids).push_back(i);
        }
        buildStaticGrid(staticTriggers, staticTriggerGrid);
        buildStaticGrid(staticSolids, staticSolidGrid);
        staticsDirty = staticTriggerGridDirty = staticSolidGridDirty = false;
        ++staticsVersion;
    }

    void buildStaticGrid(const std::vector<std::uint32_t>& statics, TriggerGrid& grid) {
        scratchBounds.clear();
        for (std::uint32_t i : statics) scratchBounds.push_back(colliders[i].bounds);
        grid.build(scratchBounds);
    }

    // The static grids as of now: the lists again when statics came or went, else the grids of moved ones.
    void refreshStatics() {
        if (staticsDirty) {
            rebuildStatics();
            return;
        }
        if (!staticTriggerGridDirty && !staticSolidGridDirty) return;
        if (staticTriggerGridDirty) buildStaticGrid(staticTriggers, staticTriggerGrid);
        if (staticSolidGridDirty) buildStaticGrid(staticSolids, staticSolidGrid);
        staticTriggerGridDirty = staticSolidGridDirty = false;
        ++staticsVersion;
    }

    // Every active collider on a body against the static triggers (and, if it is a trigger itself, the static
    // solids) through the static grids; triggers on bodies against all colliders on other bodies through a
    // grid rebuilt this step. Pairs of two statics are never looked at.
    void findPairsWithGrid() {
        refreshStatics();
        bodyColliders.clear();
        bodyTriggers.clear();
        for (Body& b : bodies) {
            if (!b.alive) continue;
            const bool moved = b.moved || b.rb->isActive();
            b.moved = false;
            for (std::uint32_t ci : b.colliders) {
                Collider& c = colliders[ci];
                if (!c.active()) continue;
                if (moved) updatePlacement(c);
                bodyColliders.push_back(ci);
                if (c.isTrigger) bodyTriggers.push_back(ci);
            }
        }
        // A collider that kept its shape, among statics that stayed as they were, keeps last step's pairs
        // with them: most bodies stand still most of the time (customers queueing, helpers waiting).
        nextStaticPairs.clear();
        for (std::uint32_t ci : bodyColliders) {
            Collider& c = colliders[ci];
            const std::size_t begin = nextStaticPairs.size();
            if (c.staticPairsValid && c.staticPairsStep + 1 == steps && c.staticPairsStatics == staticsVersion &&
                c.staticPairsTrigger == c.isTrigger && sameShape(c.staticPairsShape, c.world)) {
                const auto from = staticPairs.begin() + c.staticPairsBegin;
                nextStaticPairs.insert(nextStaticPairs.end(), from, from + c.staticPairsCount);
            } else {
                staticTriggerGrid.query(c.bounds, [&](std::uint32_t item) {
                    const std::uint32_t ti = staticTriggers[item];
                    if (colliders[ti].world.overlaps(c.world)) nextStaticPairs.push_back(makePair(ti, ci));
                });
                if (c.isTrigger) {
                    staticSolidGrid.query(c.bounds, [&](std::uint32_t item) {
                        const std::uint32_t si = staticSolids[item];
                        if (colliders[si].world.overlaps(c.world)) nextStaticPairs.push_back(makePair(ci, si));
                    });
                }
                c.staticPairsValid = true;
                c.staticPairsTrigger = c.isTrigger;
                c.staticPairsStatics = staticsVersion;
                c.staticPairsShape = c.world;
            }
            c.staticPairsStep = steps;
            c.staticPairsBegin = static_cast<std::uint32_t>(begin);
            c.staticPairsCount = static_cast<std::uint32_t>(nextStaticPairs.size() - begin);
        }
        current.insert(current.end(), nextStaticPairs.begin(), nextStaticPairs.end());
        staticPairs.swap(nextStaticPairs);
        if (bodyTriggers.empty()) return;
        scratchBounds.clear();
        for (std::uint32_t ci : bodyColliders) scratchBounds.push_back(colliders[ci].bounds);
        bodyGrid.build(scratchBounds);
        for (std::uint32_t ti : bodyTriggers) {
            const Collider& t = colliders[ti];
            bodyGrid.query(t.bounds, [&](std::uint32_t item) {
                const std::uint32_t oi = bodyColliders[item];
                const Collider& o = colliders[oi];
                if (oi == ti || o.body == t.body) return;
                // Two triggers find each other twice; keep the pair once.
                if (o.isTrigger && oi < ti) return;
                if (t.world.overlaps(o.world)) addPair(ti, oi);
            });
        }
    }

    void diffPairs() {
        std::sort(current.begin(), current.end());
        current.erase(std::unique(current.begin(), current.end()), current.end());
        events.clear();
        std::size_t i = 0;
        std::size_t j = 0;
        while (i < overlaps.size() || j < current.size()) {
            if (j == current.size() || (i < overlaps.size() && overlaps[i] < current[j])) {
                const Pair& p = overlaps[i++];
                events.push_back({TriggerEventKind::Exit, p.trigger, p.other, p.triggerUser, p.otherUser});
            } else if (i == overlaps.size() || current[j] < overlaps[i]) {
                const Pair& p = current[j++];
                events.push_back({TriggerEventKind::Enter, p.trigger, p.other, p.triggerUser, p.otherUser});
                events.push_back({TriggerEventKind::Stay, p.trigger, p.other, p.triggerUser, p.otherUser});
            } else {
                const Pair& p = current[j++];
                ++i;
                events.push_back({TriggerEventKind::Stay, p.trigger, p.other, p.triggerUser, p.otherUser});
            }
        }
        overlaps.swap(current);
        current.clear();
    }

    void step(float dt) {
        if (dt > 0.0f && std::abs(dt - dampingDt) > 1e-9f) {
            dampingDt = dt;
            for (Body& b : bodies) {
                if (b.alive) applyDampingAndSleep(b);
            }
        }
        syncPendingObjects();
        for (Body& b : bodies) {
            if (b.alive && b.shapeDirty) rebuildBody(b);
        }
        // Velocity changes of this step are in; drag comes next, then Bullet adds gravity and contacts.
        for (Body& b : bodies) {
            if (!b.alive || !b.rb || b.kinematic || !b.rb->isActive()) continue;
            if (b.linearDrag > 0.0f) b.rb->setLinearVelocity(b.rb->getLinearVelocity() * dragFactor(b.linearDrag, dt));
            if (b.angularDrag > 0.0f)
                b.rb->setAngularVelocity(b.rb->getAngularVelocity() * dragFactor(b.angularDrag, dt));
        }
        world.stepSimulation(dt, 0);
        findPairsWithGrid();
        diffPairs();
        ++steps;
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(glm::vec3 g) {
    impl_->gravity = g;
    impl_->world.setGravity(toBt(g));
    for (Impl::Body& b : impl_->bodies) {
        if (b.alive && !b.kinematic) {
            impl_->applyGravity(b);
            b.rb->activate();
        }
    }
}

glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}

// --- bodies ---------------------------------------------------------------------------------------------

PhysicsWorld::BodyId PhysicsWorld::addBody(const BodyDesc& desc) {
    Impl& w = *impl_;
    std::uint32_t index;
    if (!w.freeBodies.empty()) {
        index = w.freeBodies.back();
        w.freeBodies.pop_back();
    } else {
        index = std::uint32_t(w.bodies.size());
        w.bodies.emplace_back();
    }
    Impl::Body& b = w.bodies[index];
    b.generation = b.generation + 1 == 0 ? 1 : b.generation + 1;
    b.alive = true;
    b.mass = desc.mass;
    b.linearDrag = desc.linearDamping;
    b.angularDrag = desc.angularDamping;
    b.kinematic = desc.isKinematic;
    b.useGravity = desc.useGravity;
    b.freeze = desc.freezeRotation;
    b.sleepThreshold = desc.sleepThreshold;
    b.user = desc.user;
    b.colliders.clear();
    b.com = glm::vec3(0.0f);
    if (!b.empty) b.empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(std::max(desc.mass, 1e-6f), nullptr, b.empty.get());
    b.rb = std::make_unique<btRigidBody>(info);
    // No gyroscopic term: bodies tumble as in a plain rigid-body engine, and it costs a step of its own.
    b.rb->setFlags(b.rb->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);

    b.rb->setCenterOfMassTransform(btTransform(toBt(desc.rotation), toBt(desc.position)));
    b.inWorld = false;
    // The body enters Bullet at the next step, with the colliders attached by then (see changedCollider).
    b.shapeDirty = true;
    b.moved = true;
    return {index, b.generation};
}

void PhysicsWorld::removeBody(BodyId id) {
    Impl& w = *impl_;
    Impl::Body* b = w.body(id);
    if (b == nullptr) return;
    const std::vector<std::uint32_t> attached = b->colliders;
    for (std::uint32_t ci : attached) {
        Impl::Collider& c = w.colliders[ci];
        w.detach(c);
        w.changedCollider(c);
    }
    if (b->inWorld) {
        w.world.removeRigidBody(b->rb.get());
        --w.bulletObjects;
    }
    b->inWorld = false;
    b->rb.reset();
    b->compound.reset();
    b->shapes.clear();
    b->alive = false;
    w.freeBodies.push_back(id.index);
}

bool PhysicsWorld::contains(BodyId id) const {
    return impl_->body(id) != nullptr;
}

void PhysicsWorld::setBodyPose(BodyId id, glm::vec3 position, glm::quat rotation) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr) return;
    const btTransform t = impl_->bulletTransform(*b, {position, glm::normalize(rotation)});
    if (b->kinematic) {
        // Only the current transform: the step derives the kinematic velocity from the previous one.
        b->rb->setWorldTransform(t);
    } else {
        b->rb->setCenterOfMassTransform(t);
        b->rb->activate(true);
    }
    b->moved = true;
}

glm::vec3 PhysicsWorld::bodyPosition(BodyId id) const {
    const Impl::Body* b = impl_->body(id);
    return b ? impl_->bodyPose(*b).position : glm::vec3(0.0f);
}

glm::quat PhysicsWorld::bodyRotation(BodyId id) const {
    const Impl::Body* b = impl_->body(id);
    return b ? impl_->bodyPose(*b).rotation : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

glm::vec3 PhysicsWorld::linearVelocity(BodyId id) const {
    const Impl::Body* b = impl_->body(id);
    return b ? toGlm(b->rb->getLinearVelocity()) : glm::vec3(0.0f);
}

glm::vec3 PhysicsWorld::angularVelocity(BodyId id) const {
    const Impl::Body* b = impl_->body(id);
    return b ? toGlm(b->rb->getAngularVelocity()) : glm::vec3(0.0f);
}

void PhysicsWorld::setLinearVelocity(BodyId id, glm::vec3 v) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr || b->kinematic) return;
    b->rb->setLinearVelocity(toBt(v));
    if (v != glm::vec3(0.0f)) b->rb->activate(true);
}

void PhysicsWorld::setAngularVelocity(BodyId id, glm::vec3 w) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr || b->kinematic) return;
    for (int i = 0; i < 3; ++i) {
        if (b->freeze[i]) w[i] = 0.0f;
    }
    b->rb->setAngularVelocity(toBt(w));
    if (w != glm::vec3(0.0f)) b->rb->activate(true);
}

void PhysicsWorld::addVelocityChange(BodyId id, glm::vec3 dv) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr || b->kinematic) return;
    b->rb->setLinearVelocity(b->rb->getLinearVelocity() + toBt(dv));
    b->rb->activate(true);
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr || b->kinematic == kinematic) return;
    b->kinematic = kinematic;
    b->rb->setLinearVelocity(btVector3(0, 0, 0));
    b->rb->setAngularVelocity(btVector3(0, 0, 0));
    b->rb->clearForces();
    // The interpolation transform is where the kinematic velocity is measured from.
    b->rb->setInterpolationWorldTransform(b->rb->getWorldTransform());
    impl_->rebuildBody(*b);
}

bool PhysicsWorld::isKinematic(BodyId id) const {
    const Impl::Body* b = impl_->body(id);
    return b != nullptr && b->kinematic;
}

void PhysicsWorld::setMass(BodyId id, float mass) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr || b->mass == mass) return;
    b->mass = mass;
    b->shapeDirty = true;
}

void PhysicsWorld::setDamping(BodyId id, float linearDamping, float angularDamping) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr) return;
    b->linearDrag = linearDamping;
    b->angularDrag = angularDamping;
    impl_->applyDampingAndSleep(*b);
}

void PhysicsWorld::setUseGravity(BodyId id, bool useGravity) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr || b->useGravity == useGravity) return;
    b->useGravity = useGravity;
    if (!b->kinematic) {
        impl_->applyGravity(*b);
        b->rb->activate(true);
    }
}

void PhysicsWorld::setFreezeRotation(BodyId id, glm::bvec3 freeze) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr) return;
    b->freeze = freeze;
    b->rb->setAngularFactor(btVector3(freeze.x ? 0.0f : 1.0f, freeze.y ? 0.0f : 1.0f, freeze.z ? 0.0f : 1.0f));
    glm::vec3 w = toGlm(b->rb->getAngularVelocity());
    for (int i = 0; i < 3; ++i) {
        if (freeze[i]) w[i] = 0.0f;
    }
    b->rb->setAngularVelocity(toBt(w));
}

void PhysicsWorld::setSleepThreshold(BodyId id, float threshold) {
    Impl::Body* b = impl_->body(id);
    if (b == nullptr) return;
    b->sleepThreshold = threshold;
    impl_->applyDampingAndSleep(*b);
}

bool PhysicsWorld::isSleeping(BodyId id) const {
    const Impl::Body* b = impl_->body(id);
    return b != nullptr && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::wakeUp(BodyId id) {
    Impl::Body* b = impl_->body(id);
    if (b != nullptr && !b->kinematic) b->rb->activate(true);
}

std::uint64_t PhysicsWorld::bodyUser(BodyId id) const {
    const Impl::Body* b = impl_->body(id);
    return b ? b->user : 0;
}

namespace {
// Collects the penetrating contacts of one body against static solids, as push-out directions (from
// the solid towards the body) and depths.
struct StaticContacts final : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::vector<SlideHit>* hits = nullptr;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() > 0.0f) return 0;
        const glm::vec3 n = toGlm(cp.m_normalWorldOnB);
        hits->push_back({a->getCollisionObject() == self ? n : -n, -cp.getDistance()});
        return 0;
    }
};
} // namespace

// Penetrations of a capsule (or sphere) into a box, in closed form as in the capsule-box contacts of the
// step: at both cap centres, and at the axis point nearest the box when it lies clearly between them.
// Touching counts, at depth 0.
void roundIntoBox(const PhysicsShape& round, const PhysicsShape& box, std::vector<SlideHit>& out) {
    const glm::mat3 toBox = glm::transpose(box.axes);
    const glm::vec3 a = toBox * (round.center - round.segmentHalf - box.center);
    const glm::vec3 d = toBox * (2.0f * round.segmentHalf);
    float tNearest = 0.0f;
    if (segmentBoxDistance2(a, d, box.halfExtents, tNearest) > round.radius * round.radius) return;
    const float length = glm::length(d);
    const float minGap = length > 0.0f ? std::min(0.5f, 0.05f / length) : 1.0f;
    const float ts[3] = {0.0f, 1.0f, tNearest};
    const int n = length == 0.0f ? 1 : tNearest > minGap && tNearest < 1.0f - minGap ? 3 : 2;
    for (int i = 0; i < n; ++i) {
        const BoxSurfacePoint c = nearestOnBoxSurface(a + d * ts[i], box.halfExtents);
        const float depth = round.radius - c.distance;
        if (depth >= 0.0f) out.push_back({box.axes * c.normal, depth});
    }
}

PhysicsWorld::SlideResult PhysicsWorld::moveAndSlide(BodyId id, glm::vec3 velocity, float dt, glm::vec3 up) {
    Impl& w = *impl_;
    Impl::Body* b = w.body(id);
    if (b == nullptr) return {};
    Pose pose = w.bodyPose(*b);
    SlideResult r{pose.position, velocity, false, 0};
    if (!b->kinematic) return r;
    // Solids made since the last step are obstacles already.
    w.syncPendingObjects();
    if (b->shapeDirty) w.rebuildBody(*b);
    pose.position += velocity * dt;
    b->rb->setWorldTransform(w.bulletTransform(*b, pose));
    b->moved = true;

    w.refreshStatics();
    StaticContacts probe;
    probe.self = b->rb.get();
    std::vector<SlideHit>& hits = w.slideHits;
    probe.hits = &hits;
    const float floorCos = std::cos(std::numbers::pi_v<float> / 4.0f);
    // Candidates come from the static solids' grid. A body whose one solid is a capsule or a sphere meets
    // boxes in closed form; every other pair goes through Bullet's contact test. Pushing out of one convex
    // solid along its contacts clears it, so further rounds (at most four) are only for corners of several
    // solids, where pushing out of one can lead into another. Contacts within the slop count (for the
    // velocity and the floor) without moving the body again.
    Impl::Collider* round = nullptr;
    int solidColliders = 0;
    for (std::uint32_t ci : b->colliders) {
        Impl::Collider& c = w.colliders[ci];
        if (c.isTrigger || !c.active()) continue;
        ++solidColliders;
        round = &c;
    }
    if (solidColliders != 1 || round->shape.type == ShapeType::Box) round = nullptr;
    constexpr float slop = 1e-4f;
    for (int pass = 0; pass < 4; ++pass) {
        Aabb bounds;
        if (round != nullptr) {
            w.updatePlacement(*round);
            bounds = round->bounds;
        } else {
            btVector3 min, max;
            b->rb->getCollisionShape()->getAabb(b->rb->getWorldTransform(), min, max);
            bounds = {toGlm(min), toGlm(max)};
        }
        hits.clear();
        int solids = 0;
        w.staticSolidGrid.query(bounds, [&](std::uint32_t item) {
            Impl::Collider& solid = w.colliders[w.staticSolids[item]];
            if (!solid.object) return;
            ++solids;
            if (round != nullptr && solid.world.type == ShapeType::Box)
                roundIntoBox(round->world, solid.world, hits);
            else
                w.world.contactPairTest(b->rb.get(), solid.object.get(), probe);
        });
        glm::vec3 push{0.0f};
        for (const SlideHit& h : hits) {
            const float left = h.depth - glm::dot(push, h.normal);
            if (left > slop) push += h.normal * left;
            const float into = glm::dot(r.velocity, h.normal);
            if (into < 0.0f) r.velocity -= h.normal * into;
            if (glm::dot(h.normal, up) > floorCos) r.onFloor = true;
            ++r.contacts;
        }
        if (push == glm::vec3(0.0f)) break;
        pose.position += push;
        b->rb->setWorldTransform(w.bulletTransform(*b, pose));
        if (solids <= 1) break;
    }
    r.position = pose.position;
    return r;
}

// --- colliders ------------------------------------------------------------------------------------------

PhysicsWorld::ColliderId PhysicsWorld::addCollider(const ColliderDesc& desc) {
    Impl& w = *impl_;
    std::uint32_t index;
    if (!w.freeColliders.empty()) {
        index = w.freeColliders.back();
        w.freeColliders.pop_back();
    } else {
        index = std::uint32_t(w.colliders.size());
        w.colliders.emplace_back();
    }
    Impl::Collider& c = w.colliders[index];
    c.generation = c.generation + 1 == 0 ? 1 : c.generation + 1;
    c.alive = true;
    c.staticPairsValid = false;
    c.shape = desc.shape;
    c.isTrigger = desc.isTrigger;
    c.enabled = desc.enabled;
    c.user = desc.user;
    c.pose = {desc.position, glm::normalize(desc.rotation)};
    c.scale = desc.scale;
    c.body = noBody;
    if (Impl::Body* b = w.body(desc.body)) {
        c.body = desc.body.index;
        c.local = compose(inverse(w.bodyPose(*b)), c.pose);
        b->colliders.push_back(index);
    }
    w.changedCollider(c);
    return {index, c.generation};
}

void PhysicsWorld::removeCollider(ColliderId id) {
    Impl& w = *impl_;
    Impl::Collider* c = w.collider(id);
    if (c == nullptr) return;
    w.detach(*c);
    w.removeObject(*c);
    c->objectShape.reset();
    c->objectPending = false;
    c->alive = false;
    w.staticsDirty = true;
    w.freeColliders.push_back(id.index);
}

bool PhysicsWorld::contains(ColliderId id) const {
    return impl_->collider(id) != nullptr;
}

void PhysicsWorld::setColliderEnabled(ColliderId id, bool enabled) {
    Impl::Collider* c = impl_->collider(id);
    if (c == nullptr || c->enabled == enabled) return;
    c->enabled = enabled;
    impl_->changedCollider(*c);
}

void PhysicsWorld::setColliderTrigger(ColliderId id, bool isTrigger) {
    Impl::Collider* c = impl_->collider(id);
    if (c == nullptr || c->isTrigger == isTrigger) return;
    c->isTrigger = isTrigger;
    impl_->changedCollider(*c);
}

void PhysicsWorld::setColliderShape(ColliderId id, const ColliderShape& shape) {
    Impl::Collider* c = impl_->collider(id);
    if (c == nullptr) return;
    c->shape = shape;
    impl_->changedCollider(*c);
}

void PhysicsWorld::setColliderPose(ColliderId id, glm::vec3 position, glm::quat rotation) {
    Impl& w = *impl_;
    Impl::Collider* c = w.collider(id);
    if (c == nullptr) return;
    const Pose pose{position, glm::normalize(rotation)};
    if (c->body == noBody) {
        c->pose = pose;
        w.movedStatic(*c);
    } else {
        c->local = compose(inverse(w.bodyPose(w.bodies[c->body])), pose);
        w.changedCollider(*c);
    }
}

void PhysicsWorld::setColliderScale(ColliderId id, glm::vec3 scale) {
    Impl::Collider* c = impl_->collider(id);
    if (c == nullptr || c->scale == scale) return;
    c->scale = scale;
    impl_->changedCollider(*c);
}

void PhysicsWorld::attachCollider(ColliderId id, BodyId body) {
    Impl& w = *impl_;
    Impl::Collider* c = w.collider(id);
    if (c == nullptr) return;
    Impl::Body* b = w.body(body);
    if (b != nullptr && c->body == body.index) return;
    w.detach(*c);
    if (b != nullptr) {
        c->body = body.index;
        c->local = compose(inverse(w.bodyPose(*b)), c->pose);
        b->colliders.push_back(id.index);
    }
    w.staticsDirty = true;
    w.changedCollider(*c);
}

PhysicsWorld::BodyId PhysicsWorld::colliderBody(ColliderId id) const {
    const Impl::Collider* c = impl_->collider(id);
    if (c == nullptr || c->body == noBody) return {};
    return {c->body, impl_->bodies[c->body].generation};
}

bool PhysicsWorld::isColliderEnabled(ColliderId id) const {
    const Impl::Collider* c = impl_->collider(id);
    return c != nullptr && c->enabled;
}

bool PhysicsWorld::isColliderTrigger(ColliderId id) const {
    const Impl::Collider* c = impl_->collider(id);
    return c != nullptr && c->isTrigger;
}

bool PhysicsWorld::isColliderActive(ColliderId id) const {
    const Impl::Collider* c = impl_->collider(id);
    return c != nullptr && c->active();
}

std::uint64_t PhysicsWorld::colliderUser(ColliderId id) const {
    const Impl::Collider* c = impl_->collider(id);
    return c ? c->user : 0;
}

PhysicsShape PhysicsWorld::colliderWorldShape(ColliderId id) const {
    const Impl::Collider* c = impl_->collider(id);
    if (c == nullptr) return {};
    return impl_->place(*c, impl_->colliderObjectPose(*c));
}

glm::vec3 PhysicsWorld::closestPoint(ColliderId id, glm::vec3 p) const {
    const Impl::Collider* c = impl_->collider(id);
    if (c == nullptr) return p;
    return colliderWorldShape(id).closestPoint(p);
}

// --- stepping -------------------------------------------------------------------------------------------

void PhysicsWorld::step(float dt) {
    impl_->step(dt);
}

std::span<const PhysicsWorld::TriggerEvent> PhysicsWorld::triggerEvents() const {
    return impl_->events;
}

std::size_t PhysicsWorld::overlapCount() const {
    return impl_->overlaps.size();
}

std::uint64_t PhysicsWorld::stepCount() const {
    return impl_->steps;
}

std::size_t PhysicsWorld::refusedObjectCount() const {
    return impl_->refusedObjects;
}

void PhysicsWorld::setSolidObjectLimit(std::size_t limit) {
    impl_->objectLimit = std::min(limit, maxSolidObjects);
}

std::size_t PhysicsWorld::solidObjectCount() const {
    return impl_->bulletObjects;
}

} // namespace bw::platform::detail
