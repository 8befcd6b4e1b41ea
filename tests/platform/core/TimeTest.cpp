/*
 * Drives timers and routines frame by frame and checks when each one fires or resumes. Each test
 * makes its own Engine, registers work, advances by frames or seconds, then reads counters or a
 * log filled by the callbacks. Timers belong to a SubscriptionBag, and clearing it cancels them;
 * routines start on a component of an active object and are followed through a RoutineHandle. A
 * routine runs up to its first wait inside StartRoutine, so its counter has moved before the next
 * frame.
 */
#include "TestComponents.h"

#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "platform/time/Timers.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

constexpr float kStep = 0.1f;

TEST(Timers, GameTimeTimersStandStillAtTimeScaleZeroWhileRealTimeOnesFire)
{
    Engine engine;
    SubscriptionBag bag;
    int game = 0, real = 0;
    Timers::After(bag, 1.0f, [&] { ++game; });
    Timers::After(bag, 1.0f, [&] { ++real; }, TimeKind::Real);
    Time::SetTimeScale(0);
    engine.Advance(5, kStep);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(Time::GameTime(), 0.0);
    Time::SetTimeScale(1);
    // The timer kept its full second while the scale was 0, so it needs ten steps of 0.1 now.
    engine.Advance(1.0f, kStep);
    EXPECT_EQ(game, 1);
}

TEST(Timers, OneShotFiresOnceAtItsTime)
{
    Engine engine;
    SubscriptionBag bag;
    std::vector<double> at;
    Timers::After(bag, 0.25f, [&] { at.push_back(Time::GameTime()); });
    // The frames after 0.3 s show that it does not fire again.
    engine.Advance(1, kStep);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 0.3, 1e-6); // the first frame at or after 0.25 s
}

TEST(Timers, RepeatingTimersTickAtOnceOrAfterTheIntervalAndCanStopAfterNTicks)
{
    struct Case {
        bool firstAtOnce;
        int ticks;
        int expectedAfterNothing, expectedAfterOneSecond;
    };
    // Zero ticks means no limit. One second holds five intervals of 0.2, and firstAtOnce adds a
    // tick inside Every itself, giving 6. That tick counts towards the limit: of 3, one comes at
    // once and two later.
    for (Case c : { Case { false, 0, 0, 5 }, Case { true, 0, 1, 6 }, Case { true, 3, 1, 3 }, Case { false, 2, 0, 2 } }) {
        Engine engine;
        SubscriptionBag bag;
        int n = 0;
        Timers::Every(bag, 0.2f, [&] { ++n; }, { .firstAtOnce = c.firstAtOnce, .ticks = c.ticks });
        EXPECT_EQ(n, c.expectedAfterNothing) << c.firstAtOnce << " " << c.ticks;
        engine.Advance(1.0f, kStep);
        EXPECT_EQ(n, c.expectedAfterOneSecond) << c.firstAtOnce << " " << c.ticks;
    }
}

TEST(Timers, FrameTimersCountFrameUpdates)
{
    Engine engine;
    SubscriptionBag bag;
    long long firedAt = -1;
    Timers::AfterFrames(bag, 2, [&] { firedAt = Time::FrameCount(); });
    engine.RunFrames(5);
    // A second firing would have overwritten this with a later frame.
    EXPECT_EQ(firedAt, 2);
}

TEST(Timers, ClearingTheBagFromInsideItsOwnTimerCancelsEverythingInIt)
{
    Engine engine;
    SubscriptionBag bag;
    int ticks = 0, other = 0;
    Timers::Every(bag, 0.1f, [&] {
        ++ticks;
        // Drops the subscription of the very callback that is running, along with the 0.5 s timer
        // below.
        bag.Clear();
    });
    Timers::After(bag, 0.5f, [&] { ++other; });
    engine.Advance(1, kStep);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(Timers::LiveCount(), 0);
}

TEST(Timers, ATimerMadeInsideATimerWaitsForTheNextStep)
{
    Engine engine;
    SubscriptionBag bag;
    int chained = 0;
    // A delay of 0 is due at once, so running new timers within the same step would never end.
    std::function<void()> again = [&] {
        ++chained;
        Timers::After(bag, 0, again);
    };
    Timers::After(bag, 0, again);
    engine.RunFrames(3);
    EXPECT_EQ(chained, 3);
}

class RoutineOwner : public quilltest::Recorder {
};

// Keeps a reference to the log across its waits, so the caller's vector must outlive the routine.
Routine Steps(std::vector<std::string>& log)
{
    log.push_back("start");
    co_await NextFrame {};
    log.push_back("frame " + std::to_string(Time::FrameCount()));
    co_await WaitSeconds { 0.5f };
    log.push_back("game " + std::to_string(Time::FrameCount()));
    co_await WaitRealSeconds { 0.2f };
    log.push_back("real " + std::to_string(Time::FrameCount()));
    co_await EndOfFrame {};
    log.push_back("end " + std::to_string(Time::FrameCount()));
    int n = 0; // checked once when armed, then once a frame
    co_await WaitUntil { [&] { return ++n == 3; } };
    log.push_back("until " + std::to_string(Time::FrameCount()));
}

TEST(Routines, RunAtOnceToTheFirstWaitAndResumeAtEachKindOfWait)
{
    Engine engine;
    SceneObject& o = engine.CreateObject("O");
    auto& c = static_cast<quilltest::Recorder&>(o.AddComponent(std::make_unique<quilltest::Recorder>()));
    std::vector<std::string> log;
    RoutineHandle h = c.StartRoutine(Steps(log));
    EXPECT_EQ(log, (std::vector<std::string> { "start" }));
    engine.RunFrames(20, kStep);
    // In steps of 0.1, 0.5 s after frame 1 is frame 6 and 0.2 s more is frame 8, where EndOfFrame
    // resumes in the same frame. The condition is tested at the end of 8, in 9 and in 10, where n
    // reaches 3.
    EXPECT_EQ(log, (std::vector<std::string> { "start", "frame 1", "game 6", "real 8", "end 8", "until 10" }));
    EXPECT_FALSE(h.IsRunning());
}

Routine Forever(int& n)
{
    for (;;) {
        ++n;
        co_await NextFrame {};
    }
}

TEST(Routines, StopWhenTheObjectIsSwitchedOffOrDestroyedOrStopped)
{
    Engine engine;
    for (int way = 0; way < 3; ++way) {
        SceneObject& o = engine.CreateObject("O");
        auto& c = static_cast<quilltest::Recorder&>(o.AddComponent(std::make_unique<quilltest::Recorder>()));
        int n = 0;
        RoutineHandle h = c.StartRoutine(Forever(n));
        engine.RunFrames(2);
        // One pass inside StartRoutine and one for each of the two frames.
        EXPECT_EQ(n, 3);
        if (way == 0) o.SetActive(false);
        if (way == 1) engine.Destroy(&o);
        if (way == 2) h.Stop();
        engine.RunFrames(3);
        // A destroyed object lives to the end of the frame it goes in, so it runs once more.
        EXPECT_EQ(n, way == 1 ? 4 : 3) << "way " << way;
        EXPECT_FALSE(h.IsRunning());
        if (way == 0) {
            o.SetActive(true); // switching on again does not revive it
            engine.RunFrames(2);
            EXPECT_EQ(n, 3);
        }
    }
}

// Takes the handle by reference because StartRoutine returns it only after the first part has run;
// self is usable from the first resume on.
Routine StopsItself(RoutineHandle& self, int& n)
{
    ++n;
    co_await NextFrame {};
    self.Stop();
    ++n; // runs to the next wait, then the routine is gone
    co_await NextFrame {};
    ++n;
}

TEST(Routines, CanStopItselfAndBeHeldInABag)
{
    Engine engine;
    SceneObject& o = engine.CreateObject("O");
    auto& c = static_cast<quilltest::Recorder&>(o.AddComponent(std::make_unique<quilltest::Recorder>()));
    int n = 0;
    RoutineHandle self;
    self = c.StartRoutine(StopsItself(self, n));
    engine.RunFrames(3);
    EXPECT_EQ(n, 2);

    int m = 0;
    SubscriptionBag bag;
    bag.Add(c.StartRoutine(Forever(m)).AsSubscription());
    bag.Clear();
    engine.RunFrames(2);
    // The one pass happened inside StartRoutine, before the bag was cleared.
    EXPECT_EQ(m, 1);
}

TEST(Routines, CannotStartOnASwitchedOffObject)
{
    Engine engine;
    LogCapture log;
    SceneObject& o = engine.CreateObject("O");
    auto& c = static_cast<quilltest::Recorder&>(o.AddComponent(std::make_unique<quilltest::Recorder>()));
    o.SetActive(false);
    int n = 0;
    RoutineHandle h = c.StartRoutine(Forever(n));
    // Zero shows that the body did not run even to its first wait.
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log.Contains("cannot start a routine"));
}

} // namespace
