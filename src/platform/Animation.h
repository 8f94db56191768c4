#pragma once

#include "platform/Component.h"
#include "platform/detail/AnimBinding.h"
#include "platform/detail/AnimPose.h"

#include <memory>
#include <string>
#include <vector>

namespace bw::platform {

namespace detail {
class AnimSystem;
class ClipPlayerState;
} // namespace detail

/// A simple clip player for props (doors, trucks, the claw, panels): named clips from a clip file
/// (content/animators/<clips>.json), played, queued and stopped by name. Each frame, after the update pass,
/// it advances by the scaled frame time and poses the children the playing clip drives. Rules:
/// docs/animation.md.
class Animation final : public Component {
public:
    /// Clip file below content/animators/, ".json" optional ("door").
    std::string clips;
    /// Plays the file's default clip whenever the component becomes enabled.
    bool playAutomatically = true;

    Animation();
    ~Animation() override;

    /// Plays the named clip from its start, dropping the current one and the queue; an empty name plays
    /// the default clip. False, and nothing changes, for an unknown name (logged once).
    bool Play(const std::string& name);
    /// Plays the default clip.
    bool Play() { return Play(std::string()); }
    /// Plays the named clip once the current one has ended; at once when nothing plays.
    bool PlayQueued(const std::string& name);
    /// Stops and forgets the queue; the children stay where the last frame put them.
    void Stop();
    /// Whether the named clip is the one playing; an empty name asks whether any clip plays.
    /// Not const only because reflected operations are non-const member functions.
    bool IsPlaying(const std::string& name);
    bool IsPlaying() { return IsPlaying(std::string()); }

    /// The running player, null when the clip file did not load. For engine code and tests.
    const detail::ClipPlayerState* player() const { return player_.get(); }

    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class detail::AnimSystem;
    /// One frame of playback; called by the animation system.
    void advance(float scaledDeltaSeconds, bool applyPose);
    void warnOnce(const std::string& what);

    std::unique_ptr<detail::ClipPlayerState> player_;
    detail::AnimBinding binding_;
    detail::AnimPose pose_;
    std::vector<std::string> warned_;
    bool loadTried_ = false;
};

} // namespace bw::platform
