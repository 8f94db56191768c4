/*
 * Runs one animator graph per component. awake loads the controller through AnimSystem and builds
 * graph_ from it, and Rebind ties the clips' channels to the children. Between onEnable and
 * onDisable the component is registered with AnimSystem, and advance steps the graph, poses the
 * children and then sends the events that fired. When loading fails graph_ stays null: the setters
 * then do nothing and the queries answer zero, false or an empty name.
 */
#include "platform/Animator.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/detail/AnimSystem.h"
#include "platform/detail/AnimatorGraph.h"

#include <algorithm>

namespace bw::platform {

Animator::Animator() = default;
Animator::~Animator() = default;

// The whole message is the key, so a missing trigger and a missing bool of the same name are each
// logged. warned_ belongs to the instance, so two animators with the same mistake log it
// separately.
void Animator::warnOnce(const std::string& what) {
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    log().warn("animator {}: {}", gameObject().path(), what);
}

void Animator::awake() {
    // Loaded at creation so that the creator may set triggers on it right away.
    loadTried_ = true;
    if (controller.empty()) {
        warnOnce("no controller file set; the animator stays still");
        return;
    }
    std::string error;
    auto c = world().system<detail::AnimSystem>().controller(controller, error);
    if (c == nullptr) {
        warnOnce(error + "; the animator stays still");
        return;
    }
    graph_ = std::make_unique<detail::AnimatorGraph>(std::move(c));
    Rebind();
}

void Animator::onEnable() {
    // awake sets loadTried_ before it loads, so a failed load is not tried again at every enable.
    if (!loadTried_) awake();
    world().system<detail::AnimSystem>().add(*this);
}

void Animator::onDisable() {
    // findSystem may give null, and then there is no registration to take back.
    if (auto* s = world().findSystem<detail::AnimSystem>()) s->remove(*this);
}

void Animator::Rebind() {
    if (graph_ == nullptr) return;
    // bind returns the channel paths it found no child for; the other channels are bound all the
    // same.
    for (const std::string& path : binding_.bind(transform(), graph_->controller().clips().channels()))
        warnOnce("no child \"" + path + "\" to animate; its tracks are skipped");
}

void Animator::advance(float scaledDeltaSeconds, bool applyPose) {
    if (graph_ == nullptr) return;
    // speed scales a delta that is already scaled: 0.02 s at speed 1.5 moves the graph by 0.03 s.
    // At speed 0 the update still runs, with zero seconds.
    graph_->update(scaledDeltaSeconds * speed);
    // Without applyPose the children keep their pose, but states still advance and events still go
    // out below.
    if (applyPose) {
        graph_->evaluate(pose_);
        binding_.apply(pose_);
    }
    if (graph_->firedEvents().empty()) return;
    // A receiver may disable or destroy this animator: then no further event goes out. Its memory, and the
    // graph's event list, last until the end of the frame.
    auto& system = world().system<detail::AnimSystem>();
    // Held as a handle so that the loop can notice when a receiver has destroyed the object.
    const Handle<GameObject> self(&gameObject());
    for (const detail::AnimEvent* e : graph_->firedEvents()) {
        GameObject* go = self.get();
        if (go == nullptr || !isActiveAndEnabled()) return;
        system.sendEvent(*go, *e);
    }
}

void Animator::SetTrigger(const std::string& name) {
    if (graph_ != nullptr && !graph_->setTrigger(name)) warnOnce("no trigger \"" + name + "\"");
}

void Animator::ResetTrigger(const std::string& name) {
    if (graph_ != nullptr && !graph_->resetTrigger(name)) warnOnce("no trigger \"" + name + "\"");
}

void Animator::SetFloat(const std::string& name, float value) {
    if (graph_ != nullptr && !graph_->setFloat(name, value)) warnOnce("no float parameter \"" + name + "\"");
}

void Animator::SetBool(const std::string& name, bool value) {
    if (graph_ != nullptr && !graph_->setBool(name, value)) warnOnce("no bool parameter \"" + name + "\"");
}

void Animator::SetInteger(const std::string& name, int value) {
    if (graph_ != nullptr && !graph_->setInteger(name, value)) warnOnce("no int parameter \"" + name + "\"");
}

float Animator::GetFloat(const std::string& name) {
    // No warning here: awake has already logged why there is no graph.
    if (graph_ == nullptr) return 0.0f;
    const auto v = graph_->getFloat(name);
    if (!v) warnOnce("no float parameter \"" + name + "\"");
    return v.value_or(0.0f);
}

bool Animator::GetBool(const std::string& name) {
    if (graph_ == nullptr) return false;
    const auto v = graph_->getBool(name);
    if (!v) warnOnce("no bool parameter \"" + name + "\"");
    return v.value_or(false);
}

int Animator::GetInteger(const std::string& name) {
    if (graph_ == nullptr) return 0;
    const auto v = graph_->getInteger(name);
    if (!v) warnOnce("no int parameter \"" + name + "\"");
    return v.value_or(0);
}

std::string Animator::CurrentStateName() {
    return graph_ != nullptr ? graph_->currentStateName() : std::string();
}

bool Animator::IsInTransition() {
    return graph_ != nullptr && graph_->isInTransition();
}

// Button bindings and byName::call find operations by these strings, so renaming one here breaks
// the calls that use it.
BW_REGISTER_COMPONENT(Animator) {
    r.field("controller", &Animator::controller);
    r.field("speed", &Animator::speed);
    r.op("SetTrigger", &Animator::SetTrigger);
    r.op("ResetTrigger", &Animator::ResetTrigger);
    r.op("SetFloat", &Animator::SetFloat);
    r.op("SetBool", &Animator::SetBool);
    r.op("SetInteger", &Animator::SetInteger);
    r.op("GetFloat", &Animator::GetFloat);
    r.op("GetBool", &Animator::GetBool);
    r.op("GetInteger", &Animator::GetInteger);
    r.op("CurrentStateName", &Animator::CurrentStateName);
    r.op("IsInTransition", &Animator::IsInTransition);
    r.op("Rebind", &Animator::Rebind);
}

} // namespace bw::platform
