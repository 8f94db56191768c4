/*
 * Keeps a scene object's effective active state in step with its own flag and its ancestors,
 * attaches components and builds the object's path. A change of the flag or of the parent leads to
 * refreshActiveInHierarchy, which asks the world to activate or deactivate this object's
 * components and then goes down to the children. Hooks can run in the middle of that walk and
 * change the same objects, so the new state is stored before they run.
 */
#include "platform/GameObject.h"

#include "platform/Assert.h"
#include "platform/Reflection.h"
#include "platform/World.h"

#include <unordered_map>

namespace bw::platform {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::isPersistent() const {
    const GameObject* root = &const_cast<GameObject*>(this)->transform_.root()->gameObject();
    // Only the root's flag counts; a child's own persistent_ is not looked at.
    return root->persistent_;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    refreshActiveInHierarchy();
}

void GameObject::onParentChanged() {
    refreshActiveInHierarchy();
}

void GameObject::refreshActiveInHierarchy() {
    if (destroyed_) return;
    const Transform* p = transform_.parent();
    // A root has no parent to ask, so its own adoption decides.
    const bool parentActive = p != nullptr ? p->gameObject().activeInHierarchy_ : adopted_;
    const bool now = activeSelf_ && parentActive && adopted_ && !isPrototype_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        // Components of a list that may change while hooks run: walk by index over a snapshot size.
        const std::size_t n = components_.size();
        // A component added by a hook is activated by attach, because the flag is already set;
        // stopping at the old size avoids a second activation.
        for (std::size_t i = 0; i < n && i < components_.size(); ++i) {
            Component& c = *components_[i];
            if (c.destroyed_) continue;
            if (now)
                world_->activateComponent(c);
            else
                world_->deactivateComponent(c);
            if (destroyed_ || activeInHierarchy_ != now) return; // a hook changed things; it has handled them
        }
    }
    // Children follow; copy the list since hooks may reparent.
    const std::vector<Transform*> children = transform_.children();
    // Runs even when this object's flag did not change; a child whose effective state stays the
    // same runs no hooks.
    for (Transform* c : children) c->gameObject().refreshActiveInHierarchy();
}

void GameObject::attach(std::unique_ptr<Component> c, std::uint32_t hookMask) {
    c->owner_ = this;
    c->hookMask_ = hookMask;
    if (c->typeInfo_ == nullptr) c->typeInfo_ = Registry::instance().find(std::type_index(typeid(*c)));
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_->indexComponent(ref);
    // The component is owned and listed by now, so its hooks can find it with getComponent. On an
    // inactive object, activation waits for refreshActiveInHierarchy.
    if (activeInHierarchy_) world_->activateComponent(ref);
}

Component* GameObject::addComponent(std::string_view typeName) {
    const TypeInfo* info = Registry::instance().find(typeName);
    if (info == nullptr || !info->create) return nullptr;
    std::unique_ptr<Component> c = info->create();
    c->typeInfo_ = info;
    Component* raw = c.get();
    attach(std::move(c), info->hookMask);
    return raw;
}

std::string GameObject::path() const {
    std::vector<const GameObject*> chain;
    for (const Transform* t = &transform_; t != nullptr; t = t->parent()) chain.push_back(&t->gameObject());
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const GameObject* go = *it;
        // Ordinal among same-named siblings (roots: among same-named roots of the world).
        int ordinal = 1;
        const Transform* parent = go->transform_.parent();
        if (parent != nullptr) {
            for (const Transform* s : parent->children()) {
                if (&s->gameObject() == go) break;
                // Counts earlier siblings of the same name: the second "Enemy" under "Level"
                // becomes "/Level/Enemy#2", and the first gets no suffix.
                if (s->gameObject().name_ == go->name_) ++ordinal;
            }
        } else if (!go->isPrototype_) {
            // The world's roots in creation order, walked in place (no list of them is made).
            for (const auto& r : world_->objects_) {
                if (r->destroyed_ || !r->adopted_ || r->isPrototype_ || r->transform_.parent() != nullptr) continue;
                if (r.get() == go) break;
                if (r->name_ == go->name_) ++ordinal;
            }
        }
        out += '/';
        out += go->name_;
        if (ordinal > 1) {
            out += '#';
            out += std::to_string(ordinal);
        }
    }
    return out;
}

} // namespace bw::platform
