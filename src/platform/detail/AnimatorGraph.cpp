/*
 * Runs an animation state machine over a shared controller: parameter values steer transitions,
 * and states turn time into weighted clip samples. An update moves the times, may start one
 * transition through pick and begin, collects the events passed and rebuilds the motion list that
 * evaluate later samples. State time is normalised, so clips of different length can be blended in
 * step; it is turned back into clip seconds where events and samples are taken. Parameter values
 * sit in a vector parallel to the controller's parameter list, so one index serves both. Outside a
 * cross-fade the contents of the next instance have no meaning.
 */
#include "platform/detail/AnimatorGraph.h"

#include "platform/Assert.h"
#include "platform/detail/AnimPose.h"

#include <algorithm>
#include <cmath>

namespace bw::platform::detail {

namespace {

// A state without a clip of any length still passes time, one normalised unit per second, so that exit
// times on it work.
constexpr float minMotionLengthSeconds = 1e-4f;

// Also keeps the divisor in rate away from zero. A zero-length clip counts as 1 second, so at
// speed 1 an exit time of 0.9 is reached after 0.9 s.
float motionLength(const AnimClip& clip) {
    return clip.length < minMotionLengthSeconds ? 1.0f : clip.length;
}

} // namespace

AnimatorGraph::AnimatorGraph(std::shared_ptr<const AnimController> controller) : controller_(std::move(controller)) {
    BW_ASSERT(controller_ != nullptr);
    reset();
}

// The values must be filled before the motions are added, because blending reads them. Adding the
// default state's motions here lets evaluate give a pose before the first update.
void AnimatorGraph::reset() {
    const auto& params = controller_->parameters();
    values_.assign(params.size(), Value{});
    for (std::size_t i = 0; i < params.size(); ++i) {
        values_[i].f = params[i].defaultFloat;
        values_[i].i = params[i].defaultInt;
        // A trigger shares this field with bools but starts unset, whatever the controller gives
        // as its default.
        values_[i].b = params[i].type == AnimParamType::Bool && params[i].defaultBool;
    }
    current_ = Instance{controller_->defaultState()};
    next_ = Instance{};
    inTransition_ = false;
    transitionElapsed_ = transitionDuration_ = 0.0f;
    motions_.clear();
    events_.clear();
    addMotions(current_, 1.0f);
}

// Gives an index valid for both the controller's parameters and values_, or -1 when the name is
// unknown or belongs to another type. The setters and getters go through it, so a float cannot be
// written through setBool, for example.
int AnimatorGraph::parameter(std::string_view name, AnimParamType type) const {
    const int i = controller_->parameterIndex(name);
    if (i < 0 || controller_->parameters()[static_cast<std::size_t>(i)].type != type) return -1;
    return i;
}

bool AnimatorGraph::setTrigger(std::string_view name) {
    const int i = parameter(name, AnimParamType::Trigger);
    if (i < 0) return false;
    // Stays set until begin takes a transition that tests it, or until resetTrigger or reset.
    values_[static_cast<std::size_t>(i)].b = true;
    return true;
}

bool AnimatorGraph::resetTrigger(std::string_view name) {
    const int i = parameter(name, AnimParamType::Trigger);
    if (i < 0) return false;
    values_[static_cast<std::size_t>(i)].b = false;
    return true;
}

bool AnimatorGraph::setFloat(std::string_view name, float value) {
    const int i = parameter(name, AnimParamType::Float);
    if (i < 0) return false;
    values_[static_cast<std::size_t>(i)].f = value;
    return true;
}

bool AnimatorGraph::setBool(std::string_view name, bool value) {
    const int i = parameter(name, AnimParamType::Bool);
    if (i < 0) return false;
    values_[static_cast<std::size_t>(i)].b = value;
    return true;
}

bool AnimatorGraph::setInteger(std::string_view name, int value) {
    const int i = parameter(name, AnimParamType::Int);
    if (i < 0) return false;
    values_[static_cast<std::size_t>(i)].i = value;
    return true;
}

std::optional<float> AnimatorGraph::getFloat(std::string_view name) const {
    const int i = parameter(name, AnimParamType::Float);
    if (i < 0) return std::nullopt;
    return values_[static_cast<std::size_t>(i)].f;
}

std::optional<bool> AnimatorGraph::getBool(std::string_view name) const {
    const int i = parameter(name, AnimParamType::Bool);
    if (i < 0) return std::nullopt;
    return values_[static_cast<std::size_t>(i)].b;
}

std::optional<int> AnimatorGraph::getInteger(std::string_view name) const {
    const int i = parameter(name, AnimParamType::Int);
    if (i < 0) return std::nullopt;
    return values_[static_cast<std::size_t>(i)].i;
}

bool AnimatorGraph::isTriggerSet(std::string_view name) const {
    const int i = parameter(name, AnimParamType::Trigger);
    return i >= 0 && values_[static_cast<std::size_t>(i)].b;
}

const std::string& AnimatorGraph::currentStateName() const {
    return controller_->states()[current_.state].name;
}

// Finds the two neighbouring motions whose thresholds enclose the parameter. With thresholds 0, 2
// and 6 and a value of 3, the result is first = 1 and u = (3 - 2) / (6 - 2) = 0.25. Without a
// blend parameter the first motion takes the full weight. Callers index first + 1 only after
// checking that the state has at least two motions.
AnimatorGraph::BlendSpan AnimatorGraph::blend(const AnimState& state) const {
    if (state.blendParameter < 0 || state.motions.size() < 2) return {};
    const float v = values_[static_cast<std::size_t>(state.blendParameter)].f;
    const auto& m = state.motions;
    if (!(v > m.front().threshold)) return {0, 0.0f}; // also catches NaN
    // Picks the last pair with full weight on its second motion, so first + 1 stays a valid index.
    // It also guarantees that the loop below stops.
    if (v >= m.back().threshold) return {static_cast<std::uint32_t>(m.size() - 2), 1.0f};
    std::uint32_t i = 0;
    while (v >= m[i + 1].threshold) ++i;
    // The loop leaves v at or above threshold i and below threshold i + 1, so the divisor is
    // positive even where neighbouring thresholds are equal.
    return {i, (v - m[i].threshold) / (m[i + 1].threshold - m[i].threshold)};
}

// Lengths of 1.0 s and 0.6 s at u = 0.5 give 0.8 s, so at speed 1 the state moves 1.25 units per
// second. A state without motions keeps length 1. The result is negative when the speed is.
double AnimatorGraph::rate(const Instance& instance) const {
    const AnimState& state = controller_->states()[instance.state];
    double speed = state.speed;
    if (state.speedParameter >= 0) speed *= values_[static_cast<std::size_t>(state.speedParameter)].f;
    const AnimClipSet& clips = controller_->clips();
    double length = 1.0;
    if (state.motions.size() == 1) {
        length = motionLength(clips.clips()[state.motions[0].clip]);
    } else if (state.motions.size() > 1) {
        // Blended clips run in step: one normalised time, at the weighted mean of their lengths.
        const BlendSpan span = blend(state);
        const float a = motionLength(clips.clips()[state.motions[span.first].clip]);
        const float b = motionLength(clips.clips()[state.motions[span.first + 1].clip]);
        length = a + (b - a) * span.u;
    }
    return speed / length;
}

void AnimatorGraph::advance(Instance& instance, float deltaSeconds) const {
    // Kept so that collectEvents knows where this step began.
    instance.prevTime = instance.time;
    instance.time += deltaSeconds * rate(instance);
    // A negative speed plays backwards but never before the state's start.
    if (instance.time < 0.0) instance.time = 0.0;
}

// Conditions are joined by "and"; an empty list holds, which lets a transition depend on its exit
// time alone.
bool AnimatorGraph::conditionsHold(const AnimTransition& transition) const {
    for (const AnimCondition& c : transition.conditions) {
        const Value& v = values_[c.parameter];
        const AnimParamType type = controller_->parameters()[c.parameter].type;
        const float number = type == AnimParamType::Int ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
        case AnimConditionMode::If:
            holds = v.b;
            break;
        case AnimConditionMode::IfNot:
            holds = !v.b;
            break;
        case AnimConditionMode::Greater:
            holds = number > c.threshold;
            break;
        case AnimConditionMode::Less:
            holds = number < c.threshold;
            break;
        case AnimConditionMode::Equals:
            // Compares as integers, with the fraction of the threshold cut off: 2.7 matches 2.
            holds = v.i == static_cast<int>(c.threshold);
            break;
        case AnimConditionMode::NotEqual:
            holds = v.i != static_cast<int>(c.threshold);
            break;
        }
        if (!holds) return false;
    }
    return true;
}

// Takes the step's start and end in normalised time and changes nothing; the caller passes the
// result to begin. Authored order decides between transitions that hold together.
const AnimTransition* AnimatorGraph::pick(double prevTime, double nextTime) const {
    for (const AnimTransition& t : controller_->anyStateTransitions()) {
        if (!t.canTransitionToSelf && t.to == current_.state) continue;
        if (conditionsHold(t)) return &t;
    }
    const AnimState& state = controller_->states()[current_.state];
    // One looping clip among the motions is enough to make the state count as looping.
    bool loops = false;
    for (const AnimMotion& m : state.motions) loops = loops || controller_->clips().clips()[m.clip].loops();
    for (const AnimTransition& t : state.transitions) {
        if (t.hasExitTime) {
            const double e = t.exitTime;
            if (loops && e < 1.0) {
                // Below 1 on a looping state the exit time comes round once per loop: it holds in the update
                // that passes it, not afterwards.
                const double k = std::floor(nextTime - e);
                // k + e is the latest exit point at or before nextTime. With e = 0.75, a step from
                // 1.70 to 1.80 gives k = 1 and 1.75, which was just passed; the next step, from
                // 1.80 to 1.90, gives 1.75 again and is skipped. A negative k means the first pass
                // has not got there yet.
                if (k < 0.0 || k + e <= prevTime) continue;
            } else if (nextTime < e) {
                continue;
            }
        }
        if (conditionsHold(t)) return &t;
    }
    return nullptr;
}

// Clears just the triggers this transition tests; others stay set for later updates. Without a
// duration the new state replaces the current one at once and no cross-fade runs, so the duration
// stored for a fade is above zero and can be divided by in update.
void AnimatorGraph::begin(const AnimTransition& transition) {
    for (const AnimCondition& c : transition.conditions)
        if (controller_->parameters()[c.parameter].type == AnimParamType::Trigger) values_[c.parameter].b = false;
    Instance entered;
    entered.state = transition.to;
    if (transition.duration <= 0.0f) {
        current_ = entered;
        return;
    }
    next_ = entered;
    inTransition_ = true;
    transitionElapsed_ = 0.0f;
    transitionDuration_ = transition.duration;
}

void AnimatorGraph::update(float deltaSeconds) {
    events_.clear();
    const float dt = std::max(0.0f, deltaSeconds);
    if (inTransition_) {
        advance(current_, dt);
        advance(next_, dt);
        transitionElapsed_ += dt;
        if (transitionElapsed_ >= transitionDuration_) {
            // The destination keeps its time and its cleared fresh flag, so it plays on without a
            // jump and does not repeat its events at time 0.
            current_ = next_;
            inTransition_ = false;
        }
    } else {
        const double prev = current_.time;
        const double nextTime = prev + dt * rate(current_);
        // Clamped just as advance clamps, so that the exit times are tested against the time the
        // state will really reach.
        const AnimTransition* t = pick(prev, std::max(0.0, nextTime));
        // Must come before begin: a transition without duration replaces current_, and the state
        // just entered would otherwise be moved on by this step too.
        advance(current_, dt);
        if (t != nullptr) begin(*t);
    }
    Instance& source = inTransition_ ? next_ : current_;
    collectEvents(source);
    // Cleared once the start events are collected, so they fire once per entry.
    source.fresh = false;

    motions_.clear();
    const float w = inTransition_ ? std::clamp(transitionElapsed_ / transitionDuration_, 0.0f, 1.0f) : 0.0f;
    addMotions(current_, 1.0f - w);
    if (inTransition_) addMotions(next_, w);
}

// Normalised time is scaled by the heavier clip's own length: 1.5 on a clip of 0.8 s is 1.2 s. A
// fresh instance includes its starting point; later steps leave it out, since the step before
// already covered it.
void AnimatorGraph::collectEvents(const Instance& instance) {
    const AnimState& state = controller_->states()[instance.state];
    if (state.motions.empty()) return;
    // Of blended clips only the heavier one fires, so a walk blended with a run does not step twice.
    std::uint32_t dominant = 0;
    if (state.motions.size() > 1) {
        const BlendSpan span = blend(state);
        dominant = span.u > 0.5f ? span.first + 1 : span.first;
    }
    const AnimClip& clip = controller_->clips().clips()[state.motions[dominant].clip];
    const double len = clip.length;
    if (instance.fresh) {
        clip.collectEvents(0.0, instance.time * len, true, events_);
    } else {
        clip.collectEvents(instance.prevTime * len, instance.time * len, false, events_);
    }
}

// Multiplies the fade weight by the blend weight: 0.25 with u = 0.4 gives 0.15 and 0.10. Motions
// of zero weight are left out.
void AnimatorGraph::addMotions(const Instance& instance, float weight) {
    if (weight <= 0.0f) return;
    const AnimState& state = controller_->states()[instance.state];
    const auto& clips = controller_->clips().clips();
    const auto push = [&](const AnimMotion& m, float w) {
        if (w <= 0.0f) return;
        const AnimClip& clip = clips[m.clip];
        motions_.push_back({&clip, clip.localTime(instance.time * clip.length), weight * w});
    };
    if (state.motions.size() == 1) {
        push(state.motions[0], 1.0f);
    } else if (state.motions.size() > 1) {
        const BlendSpan span = blend(state);
        push(state.motions[span.first], 1.0f - span.u);
        push(state.motions[span.first + 1], span.u);
    }
}

// Works from the motions of the last update or reset, so parameters set since then do not show
// yet.
void AnimatorGraph::evaluate(AnimPose& pose) const {
    pose.reset(controller_->clips().channels());
    for (const Motion& m : motions_) m.clip->sample(m.time, m.weight, pose);
    pose.finish(true);
}

} // namespace bw::platform::detail
