/*
 * Starts coroutines, parks each one by what it waits for, and resumes it at the matching point of
 * the frame. The wait awaiters call enqueue, which files the task id under a queue or timer heap,
 * and the resume calls look that id up in tasks_. An entry left behind by a destroyed routine
 * therefore finds no task and is dropped.
 */
#pragma once

#include "platform/Routine.h"

#include <cstdint>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

namespace bw::platform {
class Component;
}

namespace bw::platform::detail {

struct RoutineTask {
    RoutineId id = 0;
    RoutineScheduler* scheduler = nullptr;
    Component* owner = nullptr;
    Routine::Handle root;
    std::coroutine_handle<> current; // innermost suspended routine of the chain
    std::function<bool()> predicate;
    bool running = false;
    bool finished = false;
    // Set by stop; a routine that is running at that moment is destroyed by resume after it
    // suspends.
    bool stopped = false;
};

/// Owns the running routines of one world and resumes them at the points of the frame.
class RoutineScheduler {
public:
    ~RoutineScheduler();

    // Runs the routine to its first wait before returning, and gives 0 if it is empty or already
    // over by then.
    RoutineId start(Component& owner, Routine routine);
    void stop(RoutineId id);
    void stopAll(const Component& owner);
    std::size_t runningCount() const { return tasks_.size(); }

    void resumeFrame(std::uint64_t frame);
    void resumeEndOfFrame();
    void resumeFixed(std::uint64_t fixedStep);
    void resumeTimers(double scaledTime, double unscaledTime, std::uint64_t frame);

    // Called by the wait awaiters.
    void enqueue(RoutineTask& task, WaitKind kind, double seconds);

    double scaledNow = 0.0;
    double unscaledNow = 0.0;
    std::uint64_t frameNow = 0;
    std::uint64_t fixedStepNow = 0;

private:
    struct Timer {
        double wake;
        std::uint64_t sequence;
        RoutineId id;
        std::uint64_t frame;
        // Equal wake times fall back to sequence, so those timers resume in the order they were
        // queued.
        bool operator>(const Timer& o) const { return wake != o.wake ? wake > o.wake : sequence > o.sequence; }
    };
    using TimerQueue = std::priority_queue<Timer, std::vector<Timer>, std::greater<>>;

    struct Waiter {
        RoutineId id;
        std::uint64_t stamp; // frame (or fixed step) in which the wait began
    };

    void resume(RoutineId id);
    void resumeList(std::vector<Waiter>& list, std::uint64_t now);
    void resumeTimerQueue(TimerQueue& queue, double now, std::uint64_t frame);
    void destroyTask(RoutineId id);

    std::unordered_map<RoutineId, std::unique_ptr<RoutineTask>> tasks_;
    std::vector<Waiter> frameQueue_, endOfFrameQueue_, fixedQueue_, untilQueue_;
    TimerQueue scaledTimers_, realTimers_;
    // Due timers that began in the current frame, pushed back only after the loop, which would
    // otherwise pop them again without end.
    std::vector<Timer> deferredTimers_;
    RoutineId nextId_ = 1;
    std::uint64_t nextSequence_ = 0;
};

} // namespace bw::platform::detail
