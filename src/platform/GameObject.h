#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Transform.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace bw::platform {

class World;

/// Maps original objects to their copies while a template or object tree is copied.
using RemapTable = std::unordered_map<const EngineObject*, EngineObject*>;

namespace detail {
/// `dynamic_cast<T*>(c)`, with the answer for each dynamic type remembered: scans such as
/// `World::findObjectsOfType` test every component of the scene, and a failed `dynamic_cast` walks the
/// class hierarchy (comparing type names) every time, while `typeid` and one table look-up do not.
/// Whether a component's exact type converts to T, for every exact type tested so far.
template <class T> std::unordered_map<const std::type_info*, bool>& castableTable() {
    thread_local std::unordered_map<const std::type_info*, bool> table;
    return table;
}
template <class T> T* componentCast(Component* c) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else {
        const std::type_info* type = &typeid(*c);
        // The component is exactly a T: the common case of a look-up by a final type.
        if (type == &typeid(T)) return static_cast<T*>(c);
        if constexpr (std::is_final_v<T>) {
            // Nothing derives from a final type: only T itself converts (its type_info may be a copy).
            return *type == typeid(T) ? static_cast<T*>(c) : nullptr;
        } else {
            auto& castable = castableTable<T>();
            auto it = castable.find(type);
            if (it == castable.end()) it = castable.emplace(type, dynamic_cast<T*>(c) != nullptr).first;
            // Its type derives from T (the table says so), and Component is a plain base: no run-time walk.
            return it->second ? static_cast<T*>(c) : nullptr;
        }
    }
}
} // namespace detail

/// A scene object: a name, a tag, an active flag, a transform and its components.
/// Owned by its world (scene or persistent set); game code creates and destroys objects through the world.
class GameObject final : public EngineObject {
public:
    GameObject(World& world, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activating or deactivating runs onEnable/onDisable of the subtree's components at once.
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    /// Whether this object belongs to a template (a prototype that is copied, never run).
    bool isPrototype() const { return isPrototype_; }
    bool isPersistent() const;

    /// Adds a component; on an active object its awake and onEnable run at once, start before the next update.
    template <class T> T& addComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>();
        T& ref = *c;
        attach(std::move(c), detail::hookMaskOf<T>());
        return ref;
    }
    /// Adds a component of a registered type by name; null for an unknown or abstract type.
    Component* addComponent(std::string_view typeName);

    template <class T> T* getComponent() const {
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (T* t = detail::componentCast<T>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> getComponents() const {
        std::vector<T*> out;
        appendComponents(out);
        return out;
    }
    /// Appends this object's components of type T to `out`, in order.
    template <class T> void appendComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (T* t = detail::componentCast<T>(c.get())) out.push_back(t);
        }
    }
    /// First component of type T on this object or below it, depth first; inactive objects are skipped
    /// unless `includeInactive`.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !isPrototype_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_.children()) {
            if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren(out, includeInactive);
        return out;
    }
    /// First component of type T on this object or above it.
    template <class T> T* getComponentInParent() const {
        for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
            if (T* c = t->gameObject().getComponent<T>()) return c;
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// Path from the root of the world, "/Parent/Child"; duplicates among siblings get "#2", "#3".
    std::string path() const;

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class SceneLoader;

    template <class T> void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_ && !isPrototype_) return;
        for (const auto& c : components_) {
            if (c->destroyed_) continue;
            if (T* t = detail::componentCast<T>(c.get())) out.push_back(t);
        }
        for (Transform* child : transform_.children()) child->gameObject().collectInChildren(out, includeInactive);
    }

    void attach(std::unique_ptr<Component> c, std::uint32_t hookMask);
    void onParentChanged();
    void refreshActiveInHierarchy();

    World* world_;
    std::uint64_t serial_ = 0; // order of creation in the world
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false; // false until the world adopts the object
    bool isPrototype_ = false;
    bool destroyed_ = false;
    bool adopted_ = false;    // lifecycle runs: belongs to the scene or the persistent set
    bool persistent_ = false; // root kept across scene loads
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T> T* Component::getComponent() const {
    return owner_->getComponent<T>();
}
template <class T> T* Component::getComponentInChildren(bool includeInactive) const {
    return owner_->getComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::getComponentInParent() const {
    return owner_->getComponentInParent<T>();
}

} // namespace bw::platform
