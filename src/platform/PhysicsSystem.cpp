/*
 * Mirrors registered colliders and bodies into a PhysicsWorld and carries the results back to the
 * scene. Registration appends to the entry lists and to the Sent lists, which share their indices.
 * A fixed step then pushes edited fields and moved transforms, runs the simulation, writes awake
 * dynamic bodies back and finally delivers trigger events. Transform versions tell a move made
 * from outside from the system's own write-back. A separate count of solid objects lets a scene
 * rule report scenes that exceed the world's capacity.
 */
#include "platform/PhysicsSystem.h"

#include "platform/Collider.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Rigidbody.h"
#include "platform/SceneRules.h"
#include "platform/detail/PhysicsWorld.h"

#include <algorithm>

namespace bw::platform {

using detail::PhysicsWorld;

namespace {
// The index fills the high half and the generation the low one: index 2 with generation 5 becomes
// 0x0000000200000005. Components hold 0 for "not registered", so a live id must not pack to 0.
std::uint64_t pack(std::uint32_t index, std::uint32_t generation) {
    return (static_cast<std::uint64_t>(index) << 32) | generation;
}
PhysicsWorld::ColliderId colliderId(std::uint64_t p) {
    return {static_cast<std::uint32_t>(p >> 32), static_cast<std::uint32_t>(p)};
}
PhysicsWorld::BodyId bodyId(std::uint64_t p) {
    return {static_cast<std::uint32_t>(p >> 32), static_cast<std::uint32_t>(p)};
}
std::uint64_t userOf(const EngineObject& o) {
    return pack(o.slot(), o.generation());
}

Collider* colliderOfUser(std::uint64_t user) {
    // Colliders' tags are the only ones trigger events carry, and a tag outlives its object only as a
    // generation that no longer matches, so what the table holds under it is that collider.
    EngineObject* o = detail::lookupObject(static_cast<std::uint32_t>(user >> 32), static_cast<std::uint32_t>(user));
    return static_cast<Collider*>(o);
}

PhysicsWorld::ColliderShape shapeOf(const Collider& c) {
    PhysicsWorld::ColliderShape s;
    // The collider reports its type as a plain int, so it passes through a local before becoming a
    // ShapeType.
    int type = 0;
    c.describe(type, s.halfExtents, s.radius, s.height, s.axis);
    s.type = static_cast<detail::ShapeType>(type);
    s.center = c.center;
    return s;
}

// Exact float comparison fits here: the question is whether a field was edited since it was sent,
// not whether two shapes are nearly alike.
bool sameShape(const PhysicsWorld::ColliderShape& a, const PhysicsWorld::ColliderShape& b) {
    return a.type == b.type && a.center == b.center && a.halfExtents == b.halfExtents && a.radius == b.radius &&
           a.height == b.height && a.axis == b.axis;
}

// What the simulation was last told about a collider or body, to notice fields changed by name.
struct SentCollider {
    PhysicsWorld::ColliderShape shape;
    bool isTrigger;
    glm::vec3 scale;
};
struct SentBody {
    float mass, drag, angularDrag, sleepThreshold;
    bool isKinematic, useGravity, freezeRotation;
};
} // namespace

// Entry i of the first two lists describes entry i of colliders_ or bodies_, so an insertion or
// erase must touch both lists of a pair. The last two are working buffers kept between steps to
// reuse their memory.
struct PhysicsSystem::Sent {
    std::vector<SentCollider> colliders;            // parallel to colliders_
    std::vector<SentBody> bodies;                   // parallel to bodies_
    std::vector<PhysicsWorld::TriggerEvent> events; // this step's, copied: hooks may add or remove colliders
    std::vector<Handle<Component>> listeners;
};

PhysicsSystem::PhysicsSystem(World& world)
    : WorldSystem(world), physics_(std::make_unique<PhysicsWorld>()), sent_(std::make_unique<Sent>()) {}

// Defaulted here rather than in the header because the unique_ptr members need the complete
// PhysicsWorld and Sent types to destroy them.
PhysicsSystem::~PhysicsSystem() = default;

void PhysicsSystem::add(Collider& c) {
    // A nonzero id means the collider is registered already; a second entry would break the
    // one-to-one match with the simulation.
    if (c.physicsId != 0) return;
    PhysicsWorld::ColliderDesc d;
    d.shape = shapeOf(c);
    d.isTrigger = c.isTrigger;
    d.user = userOf(c);
    const Transform& t = c.transform();
    d.position = t.position();
    d.rotation = t.rotation();
    d.scale = t.lossyScale();
    // A collider may register before its body does. It then starts on its own, and
    // attachCollidersOf joins the two when the body is added.
    if (Rigidbody* body = c.attachedRigidbody(); body != nullptr && body->physicsId != 0)
        d.body = bodyId(body->physicsId);
    const PhysicsWorld::ColliderId id = physics_->addCollider(d);
    c.physicsId = pack(id.index, id.generation);
    // Storing the current version marks this pose as sent, so the next sync leaves it alone unless
    // the transform changes again.
    colliders_.push_back({Handle<Collider>(&c), c.physicsId, t.version()});
    sent_->colliders.push_back({d.shape, d.isTrigger, d.scale});
}

void PhysicsSystem::remove(Collider& c) {
    if (c.physicsId == 0) return;
    physics_->removeCollider(colliderId(c.physicsId));
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        if (colliders_[i].id != c.physicsId) continue;
        colliders_.erase(colliders_.begin() + static_cast<std::ptrdiff_t>(i));
        // The same position goes from both lists, or later entries would be compared with another
        // collider's values.
        sent_->colliders.erase(sent_->colliders.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // Cleared last, since the removal and the search above both need the id.
    c.physicsId = 0;
}

void PhysicsSystem::add(Rigidbody& b) {
    if (b.physicsId != 0) return;
    PhysicsWorld::BodyDesc d;
    const Transform& t = b.transform();
    d.position = t.position();
    d.rotation = t.rotation();
    d.mass = b.mass;
    d.linearDamping = b.drag;
    d.angularDamping = b.angularDrag;
    d.isKinematic = b.isKinematic;
    d.useGravity = b.useGravity;
    // One flag fills all three components, so rotation is locked on every axis or on none.
    d.freezeRotation = glm::bvec3(b.freezeRotation);
    d.sleepThreshold = b.sleepThreshold;
    d.user = userOf(b);
    const PhysicsWorld::BodyId id = physics_->addBody(d);
    b.physicsId = pack(id.index, id.generation);
    bodies_.push_back({Handle<Rigidbody>(&b), b.physicsId, t.version()});
    sent_->bodies.push_back(
        {b.mass, b.drag, b.angularDrag, b.sleepThreshold, b.isKinematic, b.useGravity, b.freezeRotation});
    // Picks up colliders that were registered before this body had an id.
    attachCollidersOf(b);
}

void PhysicsSystem::attachCollidersOf(Rigidbody& b) {
    for (Collider* c : b.gameObject().getComponentsInChildren<Collider>(true)) {
        // The search also finds colliders that belong to another body further down; comparing the
        // attached body leaves those where they are.
        if (c->physicsId != 0 && c->attachedRigidbody() == &b)
            physics_->attachCollider(colliderId(c->physicsId), bodyId(b.physicsId));
    }
}

void PhysicsSystem::remove(Rigidbody& b) {
    if (b.physicsId == 0) return;
    physics_->removeBody(bodyId(b.physicsId));
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        if (bodies_[i].id != b.physicsId) continue;
        bodies_.erase(bodies_.begin() + static_cast<std::ptrdiff_t>(i));
        sent_->bodies.erase(sent_->bodies.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    b.physicsId = 0;
    // Colliders that moved with it now stand still where they are; a body above may take them over.
    for (Collider* c : b.gameObject().getComponentsInChildren<Collider>(true)) {
        // The test against b covers the case where the removed body is still named as the attached
        // one. With no registered body to take over, the collider is left as it is.
        Rigidbody* other = c->attachedRigidbody();
        if (c->physicsId != 0 && other != nullptr && other != &b && other->physicsId != 0)
            physics_->attachCollider(colliderId(c->physicsId), bodyId(other->physicsId));
    }
}

// Sends the shape and trigger flag only; scale and pose go through syncBeforeStep. The Sent record
// is not updated here, so after a direct call the next sync sees the difference and sends the same
// values once more.
void PhysicsSystem::updateShape(Collider& c) {
    if (c.physicsId == 0) return;
    physics_->setColliderShape(colliderId(c.physicsId), shapeOf(c));
    physics_->setColliderTrigger(colliderId(c.physicsId), c.isTrigger);
}

// Sends the whole set of settings whichever one changed. As with updateShape, recording what was
// sent is left to the caller.
void PhysicsSystem::updateBody(Rigidbody& b) {
    if (b.physicsId == 0) return;
    const PhysicsWorld::BodyId id = bodyId(b.physicsId);
    physics_->setKinematic(id, b.isKinematic);
    physics_->setMass(id, b.mass);
    physics_->setDamping(id, b.drag, b.angularDrag);
    physics_->setUseGravity(id, b.useGravity);
    physics_->setFreezeRotation(id, glm::bvec3(b.freezeRotation));
    physics_->setSleepThreshold(id, b.sleepThreshold);
}

void PhysicsSystem::syncBeforeStep() {
    for (std::size_t i = 0; i < bodies_.size(); ++i) {
        BodyEntry& e = bodies_[i];
        Rigidbody* b = e.body.get();
        if (b == nullptr) continue;
        SentBody& s = sent_->bodies[i];
        // These are plain fields that can be written without any notification, so each step
        // compares them with the values last sent.
        if (s.mass != b->mass || s.drag != b->drag || s.angularDrag != b->angularDrag ||
            s.isKinematic != b->isKinematic || s.useGravity != b->useGravity || s.freezeRotation != b->freezeRotation ||
            s.sleepThreshold != b->sleepThreshold) {
            updateBody(*b);
            s = {b->mass, b->drag, b->angularDrag, b->sleepThreshold, b->isKinematic, b->useGravity, b->freezeRotation};
        }
        const Transform& t = b->transform();
        // Kinematic bodies follow their transform; a dynamic one set from outside is teleported there.
        if (t.version() != e.version) {
            physics_->setBodyPose(bodyId(e.id), t.position(), t.rotation());
            // A body that fell asleep on the ground and is then lifted into the air would
            // otherwise hang there, because sleeping bodies are not simulated.
            if (!b->isKinematic) physics_->wakeUp(bodyId(e.id));
            e.version = t.version();
        }
    }
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        ColliderEntry& e = colliders_[i];
        Collider* c = e.collider.get();
        if (c == nullptr) continue;
        SentCollider& s = sent_->colliders[i];
        const PhysicsWorld::ColliderShape shape = shapeOf(*c);
        if (!sameShape(shape, s.shape) || s.isTrigger != c->isTrigger) {
            updateShape(*c);
            s.shape = shape;
            s.isTrigger = c->isTrigger;
        }
        const Transform& t = c->transform();
        // Beyond this point the transform has changed since it was last sent. Scale is compared
        // separately because a mere move changes the version too.
        if (t.version() == e.version) continue;
        e.version = t.version();
        const PhysicsWorld::ColliderId id = colliderId(e.id);
        const glm::vec3 scale = t.lossyScale();
        if (scale != s.scale) {
            physics_->setColliderScale(id, scale);
            s.scale = scale;
        }
        // A collider on a body is carried by that body, so only a free-standing one takes its pose
        // from its own transform.
        if (!physics_->colliderBody(id).valid()) physics_->setColliderPose(id, t.position(), t.rotation());
    }
}

void PhysicsSystem::writeBack() {
    for (BodyEntry& e : bodies_) {
        Rigidbody* b = e.body.get();
        // Kinematic bodies are driven by their transforms, so writing them back would reverse the
        // flow of control.
        if (b == nullptr || b->isKinematic) continue;
        const PhysicsWorld::BodyId id = bodyId(e.id);
        // A sleeping body has not moved, and skipping it keeps its transform version unchanged.
        if (physics_->isSleeping(id)) continue;
        Transform& t = b->transform();
        t.setPositionAndRotation(physics_->bodyPosition(id), physics_->bodyRotation(id));
        // Taken after the write, so the next sync does not mistake this pose for an outside move,
        // which would teleport and wake the body on every step.
        e.version = t.version();
    }
}

namespace {
using Hook = void (Component::*)(Collider&);

// Every running component of `go` (and of the body's object, when the collider moves with one) hears it.
void deliver(Collider& self, Collider& other, Hook hook, std::vector<Handle<Component>>& scratch) {
    // The second target stays null when the collider sits on the body's own object, so that object
    // does not hear the event twice.
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* body = self.attachedRigidbody(); body != nullptr && &body->gameObject() != targets[0])
        targets[1] = &body->gameObject();
    for (GameObject* go : targets) {
        if (go == nullptr) continue;
        scratch.clear();
        // The components are copied into handles first because a hook may add or remove some
        // during the walk; a handle whose component is gone yields null.
        for (const auto& c : go->components()) scratch.emplace_back(c.get());
        for (const Handle<Component>& h : scratch) {
            Component* c = h.get();
            // Tested again for each listener, since an earlier hook may have disabled this
            // component or destroyed the other collider.
            if (c != nullptr && c->isActiveAndEnabled() && other.alive()) (c->*hook)(other);
        }
    }
}
} // namespace

void PhysicsSystem::dispatch() {
    const auto events = physics_->triggerEvents();
    // Counts the events the step raised, including those skipped below because one side is gone.
    lastEvents_ = events.size();
    if (events.empty()) return;
    sent_->events.assign(events.begin(), events.end());
    std::vector<Handle<Component>>& scratch = sent_->listeners;
    for (const PhysicsWorld::TriggerEvent& e : sent_->events) {
        Collider* trigger = colliderOfUser(e.triggerUser);
        Collider* other = colliderOfUser(e.otherUser);
        if (trigger == nullptr || other == nullptr) continue; // one side was destroyed: nobody to tell
        Hook hook = e.kind == PhysicsWorld::TriggerEventKind::Enter  ? &Component::onTriggerEnter
                    : e.kind == PhysicsWorld::TriggerEventKind::Stay ? &Component::onTriggerStay
                                                                     : &Component::onTriggerExit;
        // Hooks of the first delivery may destroy this collider, so the second delivery looks it
        // up again through the handle.
        Handle<Collider> otherHandle(other);
        deliver(*trigger, *other, hook, scratch);
        if (Collider* o = otherHandle.get(); o != nullptr && trigger->alive()) deliver(*o, *trigger, hook, scratch);
    }
}

void PhysicsSystem::fixedStep(float dt) {
    if (colliders_.empty() && bodies_.empty()) return;
    // The order matters: outside changes must arrive before the step, and poses must be written
    // back before hooks run, so that hooks see where this step left the bodies.
    syncBeforeStep();
    physics_->step(dt);
    if (const std::size_t refused = physics_->refusedObjectCount(); refused != refusedSeen_) {
        if (!refusalReported_) {
            // The message gives the growth since the last look: a count of 5 after 3 were seen
            // reports 2.
            log().error("physics: scene \"{}\" has more solid colliders and rigid bodies than the physics world holds "
                        "({}); {} of them collide with nothing",
                        world_.activeSceneName(), PhysicsWorld::maxSolidObjects, refused - refusedSeen_);
            refusalReported_ = true;
        }
        // Moves on even when the message was held back, so a later scene's message leaves out
        // refusals from before.
        refusedSeen_ = refused;
    }
    writeBack();
    dispatch();
}

// A body with three solid child colliders, two lone solid walls and one trigger count as 3. The
// roots must not contain one another, or shared objects are counted twice.
std::size_t solidPhysicsObjects(const std::vector<GameObject*>& roots) {
    std::size_t count = 0;
    for (const GameObject* root : roots) {
        for (const Rigidbody* b : root->getComponentsInChildren<Rigidbody>(true)) {
            if (b->enabled()) ++count;
        }
        for (const Collider* c : root->getComponentsInChildren<Collider>(true)) {
            // Solids on a body are part of the body's one object; triggers are not in Bullet at all.
            if (c->enabled() && !c->isTrigger && c->gameObject().getComponentInParent<Rigidbody>() == nullptr) ++count;
        }
    }
    return count;
}

} // namespace bw::platform

// A scene file whose solids and bodies alone overfill the physics world is refused by the validator.
BW_SCENE_RULE(physicsObjectLimit) {
    // A count equal to the limit passes; one more adds a problem that quotes both numbers.
    const std::size_t count = bw::platform::solidPhysicsObjects(roots);
    if (count > bw::platform::detail::PhysicsWorld::maxSolidObjects)
        problems.push_back({"", std::to_string(count) +
                                    " solid colliders and rigid bodies; the physics world holds at most " +
                                    std::to_string(bw::platform::detail::PhysicsWorld::maxSolidObjects) +
                                    " (make decoration colliders triggers, or drop them)"});
}
