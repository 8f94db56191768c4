/*
 * Advances the registered Animator and Animation components, caches controllers and clip sets by
 * file path, and delivers animation events to component operations found by name through
 * reflection. Components enter and leave through add() and remove(), and frameUpdate() walks
 * copies of those lists, because an event may change them midway. Loaded data is handed out as
 * shared pointers to const, so users of the same file share one copy.
 */
#include "platform/detail/AnimSystem.h"

#include "platform/WorldRefResolver.h"

#include "platform/Animation.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Reflection.h"

#include <algorithm>

namespace bw::platform::detail {

namespace {

// Fills the gap with the last element, so order is not kept: removing B from A, B, C, D leaves A,
// D, C. A value that is not in the list is ignored.
template <class T> void eraseValue(std::vector<T*>& list, T* value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

} // namespace

std::filesystem::path AnimSystem::pathOf(std::string_view name) const {
    std::string file(name);
    // The size test comes first because size() - 5 would wrap round for shorter names. "player"
    // and "player.json" give the same path and so share a cache entry.
    if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0) file += ".json";
    return world_.contentDir() / "animators" / file;
}

std::shared_ptr<const AnimController> AnimSystem::controller(std::string_view name, std::string& error) {
    const std::filesystem::path path = pathOf(name);
    // The entry is made before loading and stays if loading fails, so later requests get the
    // stored error and a null pointer without reading the file again.
    auto [it, inserted] = controllers_.try_emplace(path.string());
    if (inserted) {
        if (auto c = AnimController::loadFile(path, it->second.error))
            it->second.value = std::make_shared<const AnimController>(std::move(*c));
    }
    error = it->second.error;
    return it->second.value;
}

std::shared_ptr<const AnimClipSet> AnimSystem::clipSet(std::string_view name, std::string& error) {
    const std::filesystem::path path = pathOf(name);
    // Same scheme as controller(), but in a separate map, so one path can be held both as a
    // controller and as a clip set.
    auto [it, inserted] = clipSets_.try_emplace(path.string());
    if (inserted) {
        if (auto s = AnimClipSet::loadFile(path, it->second.error))
            it->second.value = std::make_shared<const AnimClipSet>(std::move(*s));
    }
    error = it->second.error;
    return it->second.value;
}

void AnimSystem::sendEvent(GameObject& target, const AnimEvent& event) {
    // Events carry no references.
    NoRefResolver refs;
    // Collect first: a receiver may add or remove components.
    std::vector<Handle<Component>> receivers;
    for (const auto& c : target.components()) {
        const TypeInfo* info = c->typeInfo();
        const OperationInfo* op = info != nullptr ? info->operation(event.function) : nullptr;
        // Only operations without parameters qualify, as the call below passes an empty argument
        // array. Disabled components are collected too, so an event whose only receivers are
        // disabled logs no warning.
        if (op != nullptr && op->arity == 0 && c->alive()) receivers.emplace_back(c.get());
    }
    if (receivers.empty()) {
        // Keyed by function name alone: once a name is logged, a miss on another object stays
        // silent.
        if (std::find(unreceived_.begin(), unreceived_.end(), event.function) == unreceived_.end()) {
            unreceived_.push_back(event.function);
            log().warn("animation: event \"{}\" on {} has no receiver (no component with that "
                       "operation); logged once",
                       event.function, target.path());
        }
        return;
    }
    for (const Handle<Component>& h : receivers) {
        Component* c = h.get();
        // Checked again just before the call, since an earlier receiver may have destroyed or
        // disabled this one.
        if (c == nullptr || !c->isActiveAndEnabled()) continue;
        Json result;
        std::string error;
        const OperationInfo* op = c->typeInfo()->operation(event.function);
        // A failed call is logged and the remaining receivers still get the event.
        if (!op->call(*c, Json::array(), refs, result, error))
            log().warn("animation: event \"{}\" on {}: {}", event.function, target.path(), error);
    }
}

void AnimSystem::add(Animator& animator) {
    // A second entry would advance the animator twice per frame, so adding it again does nothing.
    if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end()) animators_.push_back(&animator);
}

void AnimSystem::remove(Animator& animator) {
    eraseValue(animators_, &animator);
}

void AnimSystem::add(Animation& animation) {
    if (std::find(animations_.begin(), animations_.end(), &animation) == animations_.end())
        animations_.push_back(&animation);
}

void AnimSystem::remove(Animation& animation) {
    eraseValue(animations_, &animation);
}

void AnimSystem::frameUpdate(float /*unscaledDt*/) {
    const float dt = world_.time().deltaTime();
    // A component destroyed or disabled by an event earlier in the walk is skipped; its memory lasts until
    // the end of the frame, so the snapshot's pointers stay valid.
    animatorWalk_.assign(animators_.begin(), animators_.end());
    for (Animator* a : animatorWalk_)
        if (a->alive() && a->isActiveAndEnabled()) a->advance(dt, posesApplied_);
    // Copied only after the animators have run, so an Animation they add is advanced this frame,
    // while an Animator added during its own walk waits for the next.
    animationWalk_.assign(animations_.begin(), animations_.end());
    for (Animation* a : animationWalk_)
        if (a->alive() && a->isActiveAndEnabled()) a->advance(dt, posesApplied_);
}

} // namespace bw::platform::detail
