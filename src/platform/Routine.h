#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace bw::platform {

using RoutineId = std::uint64_t;

namespace detail {
struct RoutineTask;
class RoutineScheduler;
} // namespace detail

/// A timed routine: a C++20 coroutine owned by a component. Write it as a member function whose body
/// reads as a timeline (`co_await seconds(1.0f); ...`), take parameters by value, and start it with
/// `startRoutine`. It can `co_await` another Routine, which then runs to its end inside this one.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        detail::RoutineTask* task = nullptr;
        std::coroutine_handle<> continuation; // the routine awaiting this one, if any

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Awaiting a routine from another routine runs it to its end as part of the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

namespace detail {
enum class WaitKind : std::uint8_t { NextFrame, EndOfFrame, FixedStep, ScaledSeconds, RealSeconds, Until };

/// What a routine waits for; produced by the wait functions below.
struct WaitAwaiter {
    WaitKind kind;
    double seconds = 0.0;
    std::function<bool()> predicate;

    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
} // namespace detail

/// Resumes in the next frame's update pass.
inline detail::WaitAwaiter nextFrame() {
    return {detail::WaitKind::NextFrame, 0.0, {}};
}
/// Resumes after this frame's late update and drawing, before destruction and scene loads.
inline detail::WaitAwaiter endOfFrame() {
    return {detail::WaitKind::EndOfFrame, 0.0, {}};
}
/// Resumes in the next fixed step, after the fixed updates and before the physics step.
inline detail::WaitAwaiter fixedStep() {
    return {detail::WaitKind::FixedStep, 0.0, {}};
}
/// Resumes in the first update pass at which `s` scaled seconds have passed; never in the same frame.
inline detail::WaitAwaiter seconds(float s) {
    return {detail::WaitKind::ScaledSeconds, s, {}};
}
/// As seconds, in unscaled time: goes on while the time scale is 0.
inline detail::WaitAwaiter realSeconds(float s) {
    return {detail::WaitKind::RealSeconds, s, {}};
}
/// Resumes in the first update pass (from the next frame on) at which `predicate` is true.
inline detail::WaitAwaiter until(std::function<bool()> predicate) {
    return {detail::WaitKind::Until, 0.0, std::move(predicate)};
}

} // namespace bw::platform
