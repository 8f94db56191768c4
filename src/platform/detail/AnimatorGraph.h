#pragma once

#include "platform/detail/AnimController.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bw::platform::detail {

class AnimPose;

/// The running state machine of one animator: parameter values, the current state and a cross-fade in
/// progress. It reads its controller (shared, immutable) and knows nothing of the scene; the Animator
/// component feeds it scaled time, applies the pose it evaluates and delivers the events it fires.
///
/// Semantics, as the game's controllers were authored for:
/// - A trigger stays set until a transition whose conditions use it is taken (that consumes it) or until it
///   is reset. Setting it again while set changes nothing.
/// - Each update first looks at the any-state transitions, then at the current state's, in authored order,
///   and takes the first whose conditions hold. At most one transition starts per update.
/// - While a cross-fade runs no other transition starts; triggers set meanwhile wait for its end.
/// - The current state is the source of a cross-fade until the cross-fade ends.
class AnimatorGraph {
public:
    /// What to sample this update: a clip at a clip time with a blend weight.
    struct Motion {
        const AnimClip* clip = nullptr;
        float time = 0.0f;
        float weight = 0.0f;
    };

    explicit AnimatorGraph(std::shared_ptr<const AnimController> controller);

    const AnimController& controller() const { return *controller_; }
    /// Back to the default state at its start, every parameter at its default, no trigger set.
    void reset();

    // Parameters by their authored name. A setter returns false, and changes nothing, when the controller has
    // no parameter of that name and kind.
    bool setTrigger(std::string_view name);
    bool resetTrigger(std::string_view name);
    bool setFloat(std::string_view name, float value);
    bool setBool(std::string_view name, bool value);
    bool setInteger(std::string_view name, int value);
    std::optional<float> getFloat(std::string_view name) const;
    std::optional<bool> getBool(std::string_view name) const;
    std::optional<int> getInteger(std::string_view name) const;
    bool isTriggerSet(std::string_view name) const;

    /// Advances by `deltaSeconds` of animator time (frame time already multiplied by the animator's speed;
    /// 0 freezes the pose but transitions still start): runs the cross-fade or picks a transition, moves the
    /// states' times, collects the events passed and the motions to sample.
    void update(float deltaSeconds);

    /// The current state's name exactly as authored (the source state while a cross-fade runs).
    const std::string& currentStateName() const;
    std::uint32_t currentState() const { return current_.state; }
    /// Normalised time of the current state: 1 per pass through its clip; keeps growing past 1.
    double normalizedTime() const { return current_.time; }
    bool isInTransition() const { return inTransition_; }
    /// The destination of the running cross-fade, or -1.
    int nextState() const { return inTransition_ ? static_cast<int>(next_.state) : -1; }

    std::span<const Motion> motions() const { return motions_; }
    /// Events passed in the last update, from the current state (the destination during a cross-fade).
    std::span<const AnimEvent* const> firedEvents() const { return events_; }
    /// Samples the last update's motions into `pose`; children no motion drives return to rest.
    void evaluate(AnimPose& pose) const;

private:
    struct Instance {
        std::uint32_t state = 0;
        double time = 0.0;     // normalised
        double prevTime = 0.0; // normalised time before the last advance
        bool fresh = true;     // entered in this update: events at time 0 still to fire
    };
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false; // bools and triggers
    };
    // Blend of a state at the current parameters: motion `first` weighs 1 - u, motion first + 1 weighs u.
    struct BlendSpan {
        std::uint32_t first = 0;
        float u = 0.0f;
    };

    int parameter(std::string_view name, AnimParamType type) const;
    BlendSpan blend(const AnimState& state) const;
    double rate(const Instance& instance) const; // normalised time per animator second
    void advance(Instance& instance, float deltaSeconds) const;
    bool conditionsHold(const AnimTransition& transition) const;
    const AnimTransition* pick(double prevTime, double nextTime) const;
    void begin(const AnimTransition& transition);
    void collectEvents(const Instance& instance);
    void addMotions(const Instance& instance, float weight);

    std::shared_ptr<const AnimController> controller_;
    std::vector<Value> values_;
    Instance current_;
    Instance next_;
    bool inTransition_ = false;
    float transitionElapsed_ = 0.0f;
    float transitionDuration_ = 0.0f;
    std::vector<Motion> motions_;
    std::vector<const AnimEvent*> events_;
};

} // namespace bw::platform::detail
