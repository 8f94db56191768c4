#pragma once

#include "platform/detail/AnimClipSet.h"

#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace bw::platform::detail {

class AnimPose;

/// The running state of a simple clip player: one clip at a time, a queue of clips to play after it, and
/// the samples and events of the last update. Knows nothing of the scene; the Animation component drives it.
///
/// - `play` starts a clip from its beginning, dropping whatever played or waited before.
/// - `playQueued` starts the clip once the current one has ended (at once when nothing plays). A looping or
///   clamped clip counts as ended at the end of its current pass once something waits behind it.
/// - A once clip leaves its last frame applied when it ends; `stop` leaves the children where they are.
class ClipPlayerState {
public:
    /// A clip to apply at a clip time. One update yields the ending clip's last frame, then the next
    /// clip's first, when a queued clip takes over.
    struct Sample {
        const AnimClip* clip = nullptr;
        float time = 0.0f;
    };

    explicit ClipPlayerState(std::shared_ptr<const AnimClipSet> clips);

    const AnimClipSet& clips() const { return *clips_; }

    /// Plays the named clip from its start; false (and nothing changes) when the set has no such clip.
    bool play(std::string_view name);
    /// Plays the set's default clip; false when it names none.
    bool play();
    bool playQueued(std::string_view name);
    /// Stops the current clip and forgets the queue.
    void stop();

    bool isPlaying() const { return current_ != nullptr; }
    bool isPlaying(std::string_view name) const { return current_ != nullptr && current_->name == name; }
    const AnimClip* current() const { return current_; }
    /// Seconds since the current clip started (wrapped for a loop).
    double time() const { return time_; }
    std::size_t queued() const { return queue_.size(); }

    /// Advances by `deltaSeconds` (scaled frame time): moves the clip on, ends it, starts the next queued one.
    void update(float deltaSeconds);
    std::span<const Sample> samples() const { return samples_; }
    std::span<const AnimEvent* const> firedEvents() const { return events_; }
    /// Samples the last update's sample `index` into `pose`; apply them in order, each over the one before.
    /// Channels the clip does not drive stay untouched in the pose.
    void evaluate(std::size_t index, AnimPose& pose) const;

private:
    void start(const AnimClip* clip);

    std::shared_ptr<const AnimClipSet> clips_;
    const AnimClip* current_ = nullptr;
    double time_ = 0.0;
    bool fresh_ = false; // started since the last update: its events at time 0 still to fire
    std::deque<const AnimClip*> queue_;
    std::vector<Sample> samples_;
    std::vector<const AnimEvent*> events_;
};

} // namespace bw::platform::detail
