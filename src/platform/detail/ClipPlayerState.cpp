#include "platform/detail/ClipPlayerState.h"

#include "platform/Assert.h"
#include "platform/detail/AnimPose.h"

#include <cmath>

namespace bw::platform::detail {

namespace {

// Clips shorter than this are poses: they end in the update after they start.
constexpr float poseLengthSeconds = 1e-5f;

} // namespace

ClipPlayerState::ClipPlayerState(std::shared_ptr<const AnimClipSet> clips) : clips_(std::move(clips)) {
    BW_ASSERT(clips_ != nullptr);
}

void ClipPlayerState::start(const AnimClip* clip) {
    current_ = clip;
    time_ = 0.0;
    fresh_ = true;
}

bool ClipPlayerState::play(std::string_view name) {
    const AnimClip* clip = clips_->find(name);
    if (clip == nullptr) return false;
    queue_.clear();
    start(clip);
    return true;
}

bool ClipPlayerState::play() {
    if (clips_->defaultClip().empty()) return false;
    return play(clips_->defaultClip());
}

bool ClipPlayerState::playQueued(std::string_view name) {
    const AnimClip* clip = clips_->find(name);
    if (clip == nullptr) return false;
    if (current_ == nullptr) {
        start(clip);
    } else {
        queue_.push_back(clip);
    }
    return true;
}

void ClipPlayerState::stop() {
    current_ = nullptr;
    queue_.clear();
    fresh_ = false;
}

void ClipPlayerState::update(float deltaSeconds) {
    samples_.clear();
    events_.clear();
    if (current_ == nullptr) return;
    const AnimClip& clip = *current_;
    const double len = clip.length;
    const double from = time_;
    const double to = time_ + std::max(0.0f, deltaSeconds);
    const bool includeFrom = fresh_;
    fresh_ = false;

    // Where the clip ends in this update, if it does: the end of a once clip, or of the pass in which a clip
    // that would go on forever makes way for a queued one.
    double end = -1.0;
    if (len <= poseLengthSeconds) {
        if (clip.wrap == AnimWrap::Once || !queue_.empty()) end = 0.0;
    } else if (clip.wrap == AnimWrap::Once || (clip.wrap == AnimWrap::ClampForever && !queue_.empty())) {
        if (to >= len) end = len;
    } else if (clip.wrap == AnimWrap::Loop && !queue_.empty()) {
        const double passEnd = (std::floor(from / len) + 1.0) * len;
        if (to >= passEnd) end = passEnd;
    }

    if (end < 0.0) {
        clip.collectEvents(from, to, includeFrom, events_);
        time_ = clip.loops() && len > poseLengthSeconds ? std::fmod(to, len) : to;
        samples_.push_back({&clip, clip.localTime(to)});
        return;
    }
    clip.collectEvents(from, end, includeFrom, events_);
    // The last frame itself, not the wrapped start of a loop.
    samples_.push_back({&clip, clip.length});
    current_ = nullptr;
    if (queue_.empty()) return;
    start(queue_.front());
    queue_.pop_front();
    current_->collectEvents(0.0, 0.0, true, events_);
    fresh_ = false;
    samples_.push_back({current_, 0.0f});
}

void ClipPlayerState::evaluate(std::size_t index, AnimPose& pose) const {
    const Sample& s = samples_[index];
    pose.reset(clips_->channels());
    s.clip->sample(s.time, 1.0f, pose);
    pose.finish(false);
}

} // namespace bw::platform::detail
