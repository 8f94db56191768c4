#include "platform/detail/RoutineScheduler.h"

#include "platform/Assert.h"
#include "platform/Component.h"

namespace bw::platform {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        // A child routine ends: the awaiting one goes on at once, in the same pass.
        p.task->current = p.continuation;
        return p.continuation;
    }
    p.task->finished = true;
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    detail::RoutineTask* task = parent.promise().task;
    handle_.promise().task = task;
    handle_.promise().continuation = parent;
    task->current = handle_;
    return handle_;
}

namespace detail {

bool WaitAwaiter::await_suspend(Routine::Handle h) {
    RoutineTask* task = h.promise().task;
    BW_ASSERT(task != nullptr); // a routine must be started with startRoutine before it can wait
    task->current = h;
    if (kind == WaitKind::Until) task->predicate = std::move(predicate);
    task->scheduler->enqueue(*task, kind, seconds);
    return true;
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& [id, task] : tasks_) {
        if (task->root) task->root.destroy();
    }
}

RoutineId RoutineScheduler::start(Component& owner, Routine routine) {
    Routine::Handle root = routine.release();
    if (!root) return 0;
    auto task = std::make_unique<RoutineTask>();
    task->id = nextId_++;
    task->scheduler = this;
    task->owner = &owner;
    task->root = root;
    task->current = root;
    root.promise().task = task.get();
    const RoutineId id = task->id;
    tasks_.emplace(id, std::move(task));
    resume(id);
    return tasks_.count(id) != 0 ? id : 0;
}

void RoutineScheduler::enqueue(RoutineTask& task, WaitKind kind, double seconds) {
    if (task.stopped) return;
    switch (kind) {
    case WaitKind::NextFrame:
        frameQueue_.push_back({task.id, frameNow});
        break;
    case WaitKind::EndOfFrame:
        endOfFrameQueue_.push_back({task.id, ~std::uint64_t{0}});
        break;
    case WaitKind::FixedStep:
        fixedQueue_.push_back({task.id, fixedStepNow});
        break;
    case WaitKind::Until:
        untilQueue_.push_back({task.id, frameNow});
        break;
    case WaitKind::ScaledSeconds:
        scaledTimers_.push(Timer{scaledNow + seconds, nextSequence_++, task.id, frameNow});
        break;
    case WaitKind::RealSeconds:
        realTimers_.push(Timer{unscaledNow + seconds, nextSequence_++, task.id, frameNow});
        break;
    }
}

void RoutineScheduler::resume(RoutineId id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    RoutineTask& task = *it->second;
    if (task.stopped || task.finished) return;
    task.running = true;
    task.current.resume();
    task.running = false;
    if (task.finished || task.stopped) destroyTask(id);
}

void RoutineScheduler::destroyTask(RoutineId id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    std::unique_ptr<RoutineTask> task = std::move(it->second);
    tasks_.erase(it);
    // Destroying the root frame destroys the awaited child routines it holds.
    if (task->root) task->root.destroy();
}

void RoutineScheduler::stop(RoutineId id) {
    auto it = tasks_.find(id);
    if (it == tasks_.end()) return;
    RoutineTask& task = *it->second;
    task.stopped = true;
    // A routine that stops itself is destroyed once it has suspended, never while it runs.
    if (!task.running) destroyTask(id);
}

void RoutineScheduler::stopAll(const Component& owner) {
    std::vector<RoutineId> ids;
    for (const auto& [id, task] : tasks_) {
        if (task->owner == &owner) ids.push_back(id);
    }
    for (RoutineId id : ids) stop(id);
}

// Resumes the waiters of a list whose wait began before `now`; the others stay for the next pass.
// Waiters added while resuming land in the fresh list, so a routine resumes at most once per pass.
void RoutineScheduler::resumeList(std::vector<Waiter>& list, std::uint64_t now) {
    if (list.empty()) return;
    std::vector<Waiter> batch;
    batch.swap(list);
    for (const Waiter& w : batch) {
        if (w.stamp == now)
            list.push_back(w);
        else
            resume(w.id);
    }
}

void RoutineScheduler::resumeFrame(std::uint64_t frame) {
    frameNow = frame;
    resumeList(frameQueue_, frame);
    if (untilQueue_.empty()) return;
    std::vector<Waiter> batch;
    batch.swap(untilQueue_);
    for (const Waiter& w : batch) {
        auto it = tasks_.find(w.id);
        if (it == tasks_.end()) continue;
        RoutineTask& task = *it->second;
        if (w.stamp != frame && task.predicate && task.predicate()) {
            task.predicate = nullptr;
            resume(w.id);
        } else {
            untilQueue_.push_back(w);
        }
    }
}

void RoutineScheduler::resumeEndOfFrame() {
    resumeList(endOfFrameQueue_, frameNow);
}

void RoutineScheduler::resumeFixed(std::uint64_t fixedStep) {
    fixedStepNow = fixedStep;
    resumeList(fixedQueue_, fixedStep);
}

void RoutineScheduler::resumeTimerQueue(TimerQueue& queue, double now, std::uint64_t frame) {
    // Waits end at the first frame whose time has reached the wake time; the tolerance absorbs the
    // rounding of summed frame times (sixty frames of 1/60 s are one second).
    constexpr double tolerance = 1e-7;
    deferredTimers_.clear();
    while (!queue.empty() && queue.top().wake <= now + tolerance) {
        Timer t = queue.top();
        queue.pop();
        if (t.frame == frame) {
            deferredTimers_.push_back(t); // started this frame: never resumes in the same frame
            continue;
        }
        resume(t.id);
    }
    for (const Timer& t : deferredTimers_) queue.push(t);
}

void RoutineScheduler::resumeTimers(double scaledTime, double unscaledTime, std::uint64_t frame) {
    scaledNow = scaledTime;
    unscaledNow = unscaledTime;
    frameNow = frame;
    resumeTimerQueue(scaledTimers_, scaledTime, frame);
    resumeTimerQueue(realTimers_, unscaledTime, frame);
}

} // namespace detail
} // namespace bw::platform
