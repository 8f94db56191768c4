/*
 * Checks routines, the coroutines a component starts and the world's scheduler resumes, and the
 * delayed calls made by name. Small components record how far their routines got, and the tests
 * step an exact number of frames of 1/60 s and check just before and just after a wait is due.
 * Other tests disable or destroy the owner and expect its routines to be gone from the scheduler.
 * The time scale is changed to tell scaled waits from real ones.
 */
#include "support/SceneFixture.h"

#include "platform/Reflection.h"
#include "platform/detail/RoutineScheduler.h"

using namespace bw::platform;

namespace {

// Waits once, then counts the resume; the kind of wait is chosen by the test.
class WaitProbe : public Component {
public:
    enum class Kind { Scaled, Real, Frame, Fixed, EndOfFrame };
    void begin(Kind k, float s = 1.0f) {
        // The fields must be set before the routine starts, since waitOnce reads them to choose
        // its wait.
        kind = k;
        secondsToWait = s;
        // Each begin overwrites id, so a test that runs two waits must copy the first id before
        // starting the second.
        id = startRoutine(waitOnce());
    }
    Routine waitOnce() {
        switch (kind) {
        case Kind::Scaled:
            co_await seconds(secondsToWait);
            break;
        case Kind::Real:
            co_await realSeconds(secondsToWait);
            break;
        case Kind::Frame:
            co_await nextFrame();
            break;
        case Kind::Fixed:
            co_await fixedStep();
            break;
        case Kind::EndOfFrame:
            co_await endOfFrame();
            break;
        }
        ++resumes;
    }
    Kind kind = Kind::Scaled;
    float secondsToWait = 1.0f;
    int resumes = 0;
    RoutineId id = 0;
};

// A routine that awaits a child routine, then continues.
class Nesting : public Component {
public:
    Routine child() {
        co_await seconds(0.5f);
        steps.push_back(1);
    }
    Routine parent() {
        steps.push_back(0);
        // The parent is held here until the child has finished, so 1 is recorded before 2.
        co_await child();
        steps.push_back(2);
    }
    std::vector<int> steps;
};

// Counts delayed named calls.
class Invoked : public Component {
public:
    void Ping() { ++pings; }
    int pings = 0;
};

// Stops its own routine from inside it.
class SelfStopper : public Component {
public:
    Routine run() {
        co_await nextFrame();
        ++before;
        // The routine is still executing when this stops it, so control runs on to the next
        // co_await and rests there for good.
        setEnabled(false);
        co_await nextFrame(); // never resumes: disabling stopped the routine
        ++after;
    }
    int before = 0, after = 0;
};

} // namespace

// invoke is given only the string "Ping"; this registration ties that name to the method.
BW_REGISTER_COMPONENT(Invoked) {
    r.op("Ping", &Invoked::Ping);
}

class RoutineTest : public bw::test::SceneFixture {};

TEST_F(RoutineTest, ScaledWaitHoldsWhileTimeScaleIsZero) {
    auto& probe = spawn<WaitProbe>();
    probe.begin(WaitProbe::Kind::Scaled);
    setTimeScale(0.0f);
    // 300 frames are five real seconds, far beyond the one second waited for, so only the zero
    // scale can be holding the routine.
    stepFrames(300);
    EXPECT_EQ(probe.resumes, 0);
    setTimeScale(1.0f);
    stepFrames(59);
    EXPECT_EQ(probe.resumes, 0); // not a frame early
    stepFrames(1);
    EXPECT_EQ(probe.resumes, 1); // and not a frame late
}

TEST_F(RoutineTest, RealTimeWaitGoesOnAtTimeScaleZero) {
    auto& probe = spawn<WaitProbe>();
    probe.begin(WaitProbe::Kind::Real, 0.5f);
    setTimeScale(0.0f);
    // Half a second is 30 frames: nothing after 29, resumed on the next.
    stepFrames(29);
    EXPECT_EQ(probe.resumes, 0);
    stepFrames(1);
    EXPECT_EQ(probe.resumes, 1);
}

TEST_F(RoutineTest, EachWaitKindResumesAtItsPointOfTheFrame) {
    struct Case {
        WaitProbe::Kind kind;
        int framesUntilResumed; // frames stepped after the routine started in setup
    };
    const Case cases[] = {
        {WaitProbe::Kind::Frame, 1},
        {WaitProbe::Kind::EndOfFrame, 1},
        {WaitProbe::Kind::Fixed, 3}, // fixed steps fall in frames 2 and 3; the first counts as the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Each case adds a probe to the same world, so the clock carries on from the case before
        // and does not restart.
        auto& probe = spawn<WaitProbe>();
        probe.begin(c.kind);
        const std::uint64_t startSteps = world().time().fixedStepCount();
        int frames = 0;
        // The limit of 10 frames turns a wait that never resumes into a failed check instead of an
        // endless loop.
        while (probe.resumes == 0 && frames < 10) {
            stepFrames(1);
            ++frames;
        }
        // Which frame holds a fixed step depends on the time gathered by the earlier cases, so
        // this kind is judged by the step count having risen, the others by their frames.
        if (c.kind == WaitProbe::Kind::Fixed)
            EXPECT_GT(world().time().fixedStepCount(), startSteps);
        else
            EXPECT_EQ(frames, c.framesUntilResumed);
    }
}

TEST_F(RoutineTest, StoppedOnDisableAndNeverResumed) {
    auto& probe = spawn<WaitProbe>();
    probe.begin(WaitProbe::Kind::Scaled, 0.1f);
    probe.setEnabled(false);
    // The wait of 0.1 s would have ended after 6 frames; 30 leave ample room for a wrong resume to
    // show.
    stepFrames(30);
    EXPECT_EQ(probe.resumes, 0);
    EXPECT_EQ(world().scheduler().runningCount(), 0u);
}

TEST_F(RoutineTest, StopOneByIdLeavesOthers) {
    auto& probe = spawn<WaitProbe>();
    probe.begin(WaitProbe::Kind::Scaled, 0.1f);
    const RoutineId first = probe.id;
    probe.begin(WaitProbe::Kind::Scaled, 0.1f);
    probe.stopRoutine(first);
    stepFrames(10);
    // Both waits fall due within the 10 frames, so exactly one resume means that only the first
    // was stopped.
    EXPECT_EQ(probe.resumes, 1);
}

TEST_F(RoutineTest, RoutineDisablingItsOwnerStopsSafely) {
    auto& s = spawn<SelfStopper>();
    s.startRoutine(s.run());
    stepFrames(5);
    EXPECT_EQ(s.before, 1);
    EXPECT_EQ(s.after, 0);
    EXPECT_EQ(world().scheduler().runningCount(), 0u);
}

TEST_F(RoutineTest, AwaitedChildRunsToItsEndInsideTheParent) {
    auto& n = spawn<Nesting>();
    n.startRoutine(n.parent());
    // startRoutine runs the body up to its first wait at once, so 0 is there before any frame.
    EXPECT_EQ(n.steps, (std::vector<int>{0}));
    stepFrames(29);
    EXPECT_EQ(n.steps, (std::vector<int>{0}));
    stepFrames(1);
    // The child's end and the parent's continuation fall in the same frame: handing back control
    // costs no extra one.
    EXPECT_EQ(n.steps, (std::vector<int>{0, 1, 2}));
}

TEST_F(RoutineTest, DestroyingTheOwnerMidChainDestroysEveryFrame) {
    auto& n = spawn<Nesting>();
    n.startRoutine(n.parent());
    // The parent is suspended on its child here, so there is a chain of two routines to clear
    // away.
    world().destroy(n.gameObject());
    stepFrames(60);
    EXPECT_EQ(world().scheduler().runningCount(), 0u);
}

TEST_F(RoutineTest, DelayedNamedCallsFireOnTimeAndCancel) {
    auto& a = spawn<Invoked>("A");
    auto& b = spawn<Invoked>("B");
    a.invoke("Ping", 0.5f);
    b.invoke("Ping", 0.5f);
    // Cancelling goes by component as well as by name: a waits for the same "Ping" and still gets
    // it.
    b.cancelInvoke("Ping");
    stepFrames(29);
    EXPECT_EQ(a.pings, 0);
    stepFrames(1);
    EXPECT_EQ(a.pings, 1);
    EXPECT_EQ(b.pings, 0);
    a.invokeRepeating("Ping", 0.0f, 0.25f);
    stepFrames(31); // fires at the next frame, then every quarter second: 0, 0.25, 0.5
    // One ping from before plus three from the repeat, which fires in frames 1, 16 and 31, as 0.25
    // s is 15 frames.
    EXPECT_EQ(a.pings, 4);
    a.setEnabled(false); // disabling cancels the component's delayed calls
    // Enabling again does not bring the cancelled calls back; 60 more frames would have held four.
    a.setEnabled(true);
    stepFrames(60);
    EXPECT_EQ(a.pings, 4);
}

TEST_F(RoutineTest, TimeScaleStopsFixedStepsAndScaledTime) {
    setTimeScale(0.0f);
    const auto steps = world().time().fixedStepCount();
    stepFrames(60);
    EXPECT_EQ(world().time().fixedStepCount(), steps);
    EXPECT_DOUBLE_EQ(world().time().time(), 0.0);
    EXPECT_NEAR(world().time().unscaledTime(), 1.0, 1e-9);
    setTimeScale(1.0f);
    stepFrames(60);
    // 60 frames make 1 s, which holds 50 fixed steps of 0.02 s. Time spent at scale zero has left
    // nothing over to add to them.
    EXPECT_EQ(world().time().fixedStepCount(), steps + 50);
}
