/*
 * Plays named clips on the children of a game object. Awake fetches the clip set from the world's
 * animation system, builds a player for it and binds its channels to child objects; enabling and
 * disabling add and remove the component in that system. Each advance then moves the player on,
 * writes its samples to the children and sends the events that fired. When loading fails the
 * player stays null, and the playback calls do nothing or return false.
 */
#include "platform/Animation.h"

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Reflection.h"
#include "platform/World.h"
#include "platform/detail/AnimSystem.h"
#include "platform/detail/ClipPlayerState.h"

#include <algorithm>

namespace bw::platform {

// Constructor and destructor are defined here because the header only forward-declares
// ClipPlayerState, and unique_ptr needs the complete type to delete it.
Animation::Animation() = default;
Animation::~Animation() = default;

void Animation::warnOnce(const std::string& what) {
    // The message text itself is the key, so a different clip name still gets its own warning.
    if (std::find(warned_.begin(), warned_.end(), what) != warned_.end()) return;
    warned_.push_back(what);
    log().warn("animation {}: {}", gameObject().path(), what);
}

void Animation::awake() {
    // Set before anything can fail, so onEnable does not retry a load that went wrong.
    loadTried_ = true;
    if (clips.empty()) {
        warnOnce("no clip file set; nothing plays");
        return;
    }
    std::string error;
    auto set = world().system<detail::AnimSystem>().clipSet(clips, error);
    if (set == nullptr) {
        warnOnce(error + "; nothing plays");
        return;
    }
    player_ = std::make_unique<detail::ClipPlayerState>(set);
    for (const std::string& path : binding_.bind(transform(), set->channels()))
        warnOnce("no child \"" + path + "\" to animate; its tracks are skipped");
}

void Animation::onEnable() {
    // Covers an enable that comes before awake: the player must exist before the automatic start
    // below looks at it.
    if (!loadTried_) awake();
    world().system<detail::AnimSystem>().add(*this);
    if (playAutomatically && player_ != nullptr && !player_->clips().defaultClip().empty()) player_->play();
}

void Animation::onDisable() {
    // Uses the lookup that may return null, as there is nothing to leave when the system does not
    // exist.
    if (auto* s = world().findSystem<detail::AnimSystem>()) s->remove(*this);
}

bool Animation::Play(const std::string& name) {
    if (player_ == nullptr) return false;
    if (name.empty()) {
        if (player_->play()) return true;
        warnOnce("no default clip to play");
        return false;
    }
    if (player_->play(name)) return true;
    warnOnce("no clip \"" + name + "\"");
    return false;
}

bool Animation::PlayQueued(const std::string& name) {
    if (player_ == nullptr) return false;
    if (player_->playQueued(name)) return true;
    warnOnce("no clip \"" + name + "\"");
    return false;
}

void Animation::Stop() {
    if (player_ != nullptr) player_->stop();
}

bool Animation::IsPlaying(const std::string& name) {
    if (player_ == nullptr) return false;
    return name.empty() ? player_->isPlaying() : player_->isPlaying(name);
}

void Animation::advance(float scaledDeltaSeconds, bool applyPose) {
    if (player_ == nullptr) return;
    player_->update(scaledDeltaSeconds);
    // With applyPose false only the posing is skipped; time has already moved on and events still
    // go out. One pose buffer is reused, each sample being applied before the next overwrites it.
    for (std::size_t i = 0; applyPose && i < player_->samples().size(); ++i) {
        player_->evaluate(i, pose_);
        binding_.apply(pose_);
    }
    if (player_->firedEvents().empty()) return;
    // A receiver may disable or destroy this component: then no further event goes out.
    auto& system = world().system<detail::AnimSystem>();
    const Handle<GameObject> self(&gameObject());
    for (const detail::AnimEvent* e : player_->firedEvents()) {
        GameObject* go = self.get();
        // The handle is tested first, so isActiveAndEnabled is not called on this component once
        // its object is gone.
        if (go == nullptr || !isActiveAndEnabled()) return;
        system.sendEvent(*go, *e);
    }
}

BW_REGISTER_COMPONENT(Animation) {
    r.field("clips", &Animation::clips);
    r.field("playAutomatically", &Animation::playAutomatically);
    // Play and IsPlaying are overloaded, so the cast picks the version that takes a name.
    r.op("Play", static_cast<bool (Animation::*)(const std::string&)>(&Animation::Play));
    r.op("PlayQueued", &Animation::PlayQueued);
    r.op("Stop", &Animation::Stop);
    r.op("IsPlaying", static_cast<bool (Animation::*)(const std::string&)>(&Animation::IsPlaying));
}

} // namespace bw::platform
