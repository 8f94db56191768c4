#pragma once

#include "platform/Component.h"
#include "platform/detail/AnimBinding.h"
#include "platform/detail/AnimPose.h"

#include <memory>
#include <string>
#include <vector>

namespace bw::platform {

namespace detail {
class AnimatorGraph;
class AnimSystem;
} // namespace detail

/// Animates a character's children from an animator controller file (content/animators/<controller>.json):
/// game code sets its triggers and parameters and reads the current state's name; each frame, after the
/// update pass, it advances by the scaled frame time × `speed`, poses the children it finds by path and
/// sends the clips' events to the components on its object. Format and semantics: docs/animation.md.
class Animator final : public Component {
public:
    /// Controller file below content/animators/, ".json" optional ("player").
    std::string controller;
    /// Playback speed: 0 freezes the pose (triggers are still consumed).
    float speed = 1.0f;

    Animator();
    ~Animator() override;

    // Parameters by their authored name. A name the controller lacks (or of another kind) changes nothing
    // and is logged once.
    /// Sets a trigger; it stays set until a transition consumes it or it is reset.
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    void SetFloat(const std::string& name, float value);
    void SetBool(const std::string& name, bool value);
    void SetInteger(const std::string& name, int value);
    // Queries; not const only because reflected operations are non-const member functions.
    float GetFloat(const std::string& name);
    bool GetBool(const std::string& name);
    int GetInteger(const std::string& name);
    /// The current state's name exactly as authored (the source state while a cross-fade runs);
    /// empty without a controller.
    std::string CurrentStateName();
    bool IsInTransition();
    /// Binds children added since the animator first bound (rest pose as they stand now).
    void Rebind();

    /// The running state machine, null when the controller did not load. For engine code and tests.
    const detail::AnimatorGraph* graph() const { return graph_.get(); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class detail::AnimSystem;
    /// One frame of animation; called by the animation system.
    void advance(float scaledDeltaSeconds, bool applyPose);
    void warnOnce(const std::string& what);

    std::unique_ptr<detail::AnimatorGraph> graph_;
    detail::AnimBinding binding_;
    detail::AnimPose pose_;
    std::vector<std::string> warned_; // names already logged
    bool loadTried_ = false;
};

} // namespace bw::platform
