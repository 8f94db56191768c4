#pragma once

#include "platform/Handle.h"
#include "platform/Routine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace bw::platform {

class Collider;
class GameObject;
class Random;
class Time;
class Transform;
class World;
struct TypeInfo;

/// Base of every component. Hooks run in this order: `awake` then `onEnable` at creation (once the
/// object is active in the hierarchy), `start` once before the first update, then every frame `update`
/// and `lateUpdate`, every fixed step `fixedUpdate` and the trigger hooks, and `onDisable`/`onDestroy`
/// at the end. Routines and delayed named calls stop when the component is disabled or destroyed.
class Component : public EngineObject {
public:
    Component() = default;
    ~Component() override;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerStay(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onApplicationPause(bool /*paused*/) {}
    virtual void onApplicationFocus(bool /*focused*/) {}
    virtual void onApplicationQuit() {}

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const;
    Time& time() const;
    Random& random() const;

    bool enabled() const { return enabled_; }
    /// Enabling or disabling runs onEnable/onDisable at once (when the object is active).
    void setEnabled(bool enabled);
    /// Enabled and on an object active in the hierarchy: the component receives its hooks.
    bool isActiveAndEnabled() const;

    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;
    const std::string& tag() const;
    bool compareTag(std::string_view tag) const;
    const std::string& name() const;

    /// Starts a routine now: it runs until its first wait within this call. Returns its id for stopRoutine.
    RoutineId startRoutine(Routine routine);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    /// Calls the reflected operation `name` (no arguments) after `delaySeconds` of scaled time.
    void invoke(std::string_view name, float delaySeconds);
    /// As invoke, then again every `repeatSeconds`.
    void invokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds);
    void cancelInvoke(std::string_view name);
    void cancelInvoke();
    bool isInvoking(std::string_view name) const;

    const TypeInfo* typeInfo() const { return typeInfo_; }

private:
    friend class GameObject;
    friend class World;
    friend class SceneLoader;

    GameObject* owner_ = nullptr;
    std::uint64_t serial_ = 0; // order of attachment in the world (the world's component index sorts by it)
    const TypeInfo* typeInfo_ = nullptr;
    std::uint32_t hookMask_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false; // onEnable ran and onDisable has not: registered with the frame lists
    bool destroyed_ = false;
    std::int32_t listIndex_[3] = {-1, -1, -1}; // positions in the update, lateUpdate and fixedUpdate lists
};

namespace detail {
enum HookBit : std::uint32_t { HookUpdate = 1u << 0, HookLateUpdate = 1u << 1, HookFixedUpdate = 1u << 2 };

/// Which per-frame hooks a component type overrides, so the frame only calls those.
template <class T> constexpr std::uint32_t hookMaskOf() {
    std::uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= HookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= HookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) m |= HookFixedUpdate;
    return m;
}

} // namespace detail

} // namespace bw::platform
