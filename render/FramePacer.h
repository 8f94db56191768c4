#pragma once

namespace bw::render {

// The frame schedule of a window without vertical sync: after each presented frame, how long to wait so
// that frames come at most once a period. A frame that finished on time waits for its deadline; a late
// one never waits (the game is already behind) and starts a new schedule from now, so a game that cannot
// keep the rate runs as fast as it can instead of losing frames to sleep.
class FramePacer final {
public:
    /// `periodSeconds` <= 0 turns pacing off (every wait is 0).
    explicit FramePacer(double periodSeconds = 1.0 / 60.0) : period_(periodSeconds) {}

    /// Seconds to wait after a frame presented at `nowSeconds` (any steadily increasing clock).
    double waitAfterFrame(double nowSeconds);
    void setPeriod(double periodSeconds);
    double period() const { return period_; }

private:
    double period_;
    double deadline_ = 0.0;
    bool hasDeadline_ = false;
};

} // namespace bw::render
