#pragma once

#include <cstdint>

namespace bw::platform {

/// The world's clocks. Scaled time stops while the time scale is 0; unscaled time never does.
/// Inside a fixed step, deltaTime() is the fixed step length.
class Time {
public:
    static constexpr float fixedStepSeconds = 0.02f;
    static constexpr float maxFrameSeconds = 1.0f / 3.0f;

    float deltaTime() const { return inFixedStep_ ? fixedStepSeconds : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedStepSeconds; }
    /// Scaled seconds since the world started.
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    double fixedTime() const { return fixedTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    std::uint64_t frameCount() const { return frame_; }
    std::uint64_t fixedStepCount() const { return fixedSteps_; }
    bool inFixedStep() const { return inFixedStep_; }
    int targetFrameRate() const { return targetFrameRate_; }
    void setTargetFrameRate(int fps) { targetFrameRate_ = fps; }

private:
    friend class World;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    double fixedTime_ = 0.0;
    double fixedAccumulator_ = 0.0;
    float timeScale_ = 1.0f;
    std::uint64_t frame_ = 0;
    std::uint64_t fixedSteps_ = 0;
    bool inFixedStep_ = false;
    int targetFrameRate_ = 60;
};

} // namespace bw::platform
