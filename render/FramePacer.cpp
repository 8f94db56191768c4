#include "render/FramePacer.h"

namespace bw::render {

double FramePacer::waitAfterFrame(double nowSeconds) {
    if (period_ <= 0.0) return 0.0;
    if (!hasDeadline_ || nowSeconds >= deadline_) {
        // The first frame, or a late one: no wait, and the next frame is due a period from now.
        deadline_ = nowSeconds + period_;
        hasDeadline_ = true;
        return 0.0;
    }
    const double wait = deadline_ - nowSeconds;
    // The next deadline follows this one, not the moment the wait ends, so a sleep's overshoot is not
    // carried from frame to frame.
    deadline_ += period_;
    return wait;
}

void FramePacer::setPeriod(double periodSeconds) {
    period_ = periodSeconds;
    hasDeadline_ = false;
}

} // namespace bw::render
