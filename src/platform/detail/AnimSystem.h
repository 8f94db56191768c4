#pragma once

#include "platform/World.h"
#include "platform/detail/AnimClipSet.h"
#include "platform/detail/AnimController.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace bw::platform {
class Animation;
class Animator;
} // namespace bw::platform

namespace bw::platform::detail {

/// The world's animation service: loads controller and clip files once (from content/animators/) and shares
/// them, and advances every enabled Animator and Animation once per frame, after the update pass and before
/// late update, by the scaled frame time (so the time scale 0 of a panel or an ad freezes them).
class AnimSystem final : public WorldSystem {
public:
    explicit AnimSystem(World& world) : WorldSystem(world) {}

    void frameUpdate(float unscaledDt) override;
    /// After navigation has moved the agents, so walks are posed where the agents stand.
    int order() const override { return 100; }

    /// The controller file `name` (below content/animators/; ".json" may be left out), loaded once. Null with
    /// `error` set when it is missing or broken; the error is kept, so a broken file is read only once.
    std::shared_ptr<const AnimController> controller(std::string_view name, std::string& error);
    std::shared_ptr<const AnimClipSet> clipSet(std::string_view name, std::string& error);
    /// Whether evaluated poses are written onto the children (default true). With false, state machines and
    /// clip players still advance and their events still fire, but no child transform is touched: for a run
    /// that nobody watches (headless), where posing is pure cost. Turning it back on poses the next frame.
    void setPosesApplied(bool applied) { posesApplied_ = applied; }
    bool posesApplied() const { return posesApplied_; }

    /// Where a content name points: content/animators/<name>.json.
    std::filesystem::path pathOf(std::string_view name) const;

    /// Calls the event's operation (reflected, without arguments) on every component of `target` that has
    /// one; an event nobody receives is logged once per operation name.
    void sendEvent(GameObject& target, const AnimEvent& event);

    // Called by the components from onEnable and onDisable.
    void add(Animator& animator);
    void remove(Animator& animator);
    void add(Animation& animation);
    void remove(Animation& animation);

private:
    template <class T> struct Entry {
        std::shared_ptr<const T> value;
        std::string error;
    };

    std::unordered_map<std::string, Entry<AnimController>> controllers_;
    std::unordered_map<std::string, Entry<AnimClipSet>> clipSets_;
    bool posesApplied_ = true;
    std::vector<std::string> unreceived_; // event names already logged as without receiver
    std::vector<Animator*> animators_;    // enabled ones; each removes itself in onDisable
    std::vector<Animation*> animations_;
    // Snapshots walked each frame: events may enable, disable or destroy components meanwhile.
    std::vector<Animator*> animatorWalk_;
    std::vector<Animation*> animationWalk_;
};

} // namespace bw::platform::detail
