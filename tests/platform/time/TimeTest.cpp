// The clock, timers and routines under a manual clock.
#include "platform/time/Time.h"

#include "platform/log/Log.h"
#include "platform/time/Timers.h"
#include "support/TestComponents.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>

using namespace quill;

namespace {

// Moves a manual clock in known steps and checks when timers and routines run. Frame advances by
// one step, Advance covers a span in steps of a given size and RunFrames counts frames; game time,
// real time and the frame count each drive their own timers. Time and Timers are reached through
// static calls, so a test first makes an Engine and then uses them without naming it. Two longer
// tests step a simple Model beside the real timers and compare the two after each frame. The
// routine tests use a Recorder on an object as the owner that a routine lives and stops with.
constexpr float kStep = 0.1f;

TEST(Timers, GameTimeTimersStandStillAtTimeScaleZeroWhileRealTimeOnesFire)
{
    Engine engine;
    SubscriptionBag bag;
    int game = 0, real = 0;
    Timers::After(bag, 1.0f, [&] { ++game; });
    Timers::After(
        bag, 1.0f, [&] { ++real; }, TimeKind::Real);
    // With scale 0 the five seconds pass on the real clock alone, so the game timer still has its
    // full second to wait once the scale is back at 1.
    Time::SetTimeScale(0);
    engine.Advance(5, kStep);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(Time::GameTime(), 0.0);
    Time::SetTimeScale(1);
    engine.Advance(1.0f, kStep);
    EXPECT_EQ(game, 1);
}

TEST(Timers, OneShotFiresOnceAtItsTime)
{
    Engine engine;
    SubscriptionBag bag;
    // Records the time at which the callback ran, not the time it was set for: with steps of 0.1
    // the timer of 0.25 waits for the third frame.
    std::vector<double> at;
    Timers::After(bag, 0.25f, [&] { at.push_back(Time::GameTime()); });
    engine.Advance(1, kStep);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 0.3, 1e-6); // the first frame at or after 0.25 s
}

TEST(Timers, RepeatingTimersTickAtOnceOrAfterTheIntervalAndCanStopAfterNTicks)
{
    // A ticks value of 0 sets no limit. The first count is taken before any frame has run, the
    // second after one second.
    struct Case {
        bool firstAtOnce;
        int ticks;
        int expectedAfterNothing, expectedAfterOneSecond;
    };
    // At 0.2 s a second holds five ticks: 0.2, 0.4, 0.6, 0.8 and 1.0. A tick at once comes on top,
    // giving 6, and counts towards the limit: with a limit of 3 it leaves two for later.
    for (Case c :
        { Case { false, 0, 0, 5 }, Case { true, 0, 1, 6 }, Case { true, 3, 1, 3 }, Case { false, 2, 0, 2 } }) {
        Engine engine;
        SubscriptionBag bag;
        int n = 0;
        // With firstAtOnce the callback runs inside this call, before Every returns, so whatever
        // it uses must be ready by then.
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
    // -1 means not fired. The test runs on past frame 2, so a second firing would overwrite the 2
    // with a later count.
    long long firedAt = -1;
    Timers::AfterFrames(bag, 2, [&] { firedAt = Time::FrameCount(); });
    engine.RunFrames(5);
    EXPECT_EQ(firedAt, 2);
}

TEST(Timers, ClearingTheBagFromInsideItsOwnTimerCancelsEverythingInIt)
{
    Engine engine;
    SubscriptionBag bag;
    int ticks = 0, other = 0;
    Timers::Every(bag, 0.1f, [&] {
        ++ticks;
        // Cancels the very timer whose callback is running; it must not be armed again afterwards,
        // and the one-shot in the same bag goes with it.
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
    // A std::function so that the body can name itself; it is captured by reference and therefore
    // has to outlive the frames that run it.
    std::function<void()> again = [&] {
        ++chained;
        // A delay of 0 is due straight away. If the running step also took timers made during it,
        // this chain would never end; instead there is one link for each of the three frames.
        Timers::After(bag, 0, again);
    };
    Timers::After(bag, 0, again);
    engine.RunFrames(3);
    EXPECT_EQ(chained, 3);
}

TEST(Timers, ManyTimersDueInOneStepFireInDueThenCreationOrder)
{
    // Dues spread over a crowded block, equal times, later blocks and far levels, made in a
    // shuffled order; one long frame takes them all in one step.
    Engine engine;
    SubscriptionBag bag;
    std::vector<float> delays;
    for (int i = 0; i < 300; ++i)
        delays.push_back(0.001f * static_cast<float>(i % 50)); // 6 of each time
    // From 0.3 s to 0.3 + 0.7 * 99 = 69.6 s.
    for (int i = 0; i < 100; ++i)
        delays.push_back(0.3f + 0.7f * static_cast<float>(i));
    // The 0.0 ties with the six zero delays above, so that group has seven members.
    for (float d : { 4000.0f, 300.0f, 5.0f, 0.0f, 70000.0f })
        delays.push_back(d);
    // The seed is fixed so that a failure can be repeated.
    std::shuffle(delays.begin(), delays.end(), std::mt19937(7));
    std::vector<int> fired;
    for (int i = 0; i < static_cast<int>(delays.size()); ++i)
        Timers::After(bag, delays[i], [&fired, i] { fired.push_back(i); });
    std::vector<int> expected(delays.size());
    for (int i = 0; i < static_cast<int>(expected.size()); ++i)
        expected[i] = i;
    // The indices start in creation order and the sort is stable, so timers with equal delays keep
    // that order, which is the rule being checked.
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return delays[a] < delays[b]; });

    // Longer than the largest delay of 70000 s, so nothing may be left afterwards.
    engine.Frame(80000.0f);
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(Timers::LiveCount(), 0);
}

TEST(Timers, ATimerCancelledByAnEarlierOneOfTheSameStepDoesNotFire)
{
    Engine engine;
    SubscriptionBag first, later;
    std::vector<std::string> fired;
    // All four timers are due within the one frame of 0.2 s. The first clears the other bag when
    // the two timers in it are already due but have not run; the last one sits in the first bag
    // and still fires.
    Timers::After(first, 0.10f, [&] {
        fired.push_back("first");
        later.Clear();
    });
    Timers::After(later, 0.12f, [&] { fired.push_back("one-shot"); });
    Timers::Every(later, 0.15f, [&] { fired.push_back("repeating"); });
    Timers::After(first, 0.18f, [&] { fired.push_back("after"); });
    engine.Frame(0.2f);
    // A further second shows that the repeating timer does not come back later.
    engine.Advance(1.0f, kStep);
    EXPECT_EQ(fired, (std::vector<std::string> { "first", "after" }));
    EXPECT_EQ(Timers::LiveCount(), 0);
    EXPECT_EQ(later.Count(), 0);
}

TEST(Timers, AFailingCallbackIsLoggedAndTheStepGoesOn)
{
    Engine engine;
    LogCapture log;
    SubscriptionBag bag;
    int ticks = 0, after = 0;
    Timers::Every(bag, 0.1f, [&] {
        ++ticks;
        throw std::runtime_error("boom");
    });
    // Due at the same time as the throwing timer but made after it, so it runs only if the step
    // carries on past the exception.
    Timers::After(bag, 0.1f, [&] { ++after; });
    engine.RunFrames(3, kStep);
    // The repeating timer stays armed although each of its calls throws.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(log.Count("Timers: a timer callback failed: boom"), 3);
}

TEST(Timers, ResettingFromInsideACallbackDropsTheRestOfTheStep)
{
    Engine engine;
    SubscriptionBag bag;
    int rest = 0, made = 0;
    // The reset comes while other timers are due in the same frame. Both have to stay silent,
    // including the one on the real clock, so a reset covers all clocks and not just the one being
    // stepped.
    Timers::After(bag, 0.1f, [&] {
        Timers::Reset();
        Timers::After(bag, 0.1f, [&] { ++made; }); // belongs to the fresh timers
    });
    Timers::After(bag, 0.1f, [&] { ++rest; });
    Timers::Every(bag, 0.05f, [&] { ++rest; }, { .clock = TimeKind::Real });
    engine.Frame(0.2f);
    EXPECT_EQ(rest, 0);
    EXPECT_EQ(Timers::LiveCount(), 1);
    // The timer made after the reset was set at 0.2 s for 0.3 s, so this frame, which ends at 0.4
    // s, fires it.
    engine.Frame(0.2f);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(rest, 0);
    bag.Clear(); // handles from before the reset cancel nothing
    EXPECT_EQ(Timers::LiveCount(), 0);
}

// A plain list of timers stepped the simple way, to check the wheels against over a long,
// uneven run: crowded blocks, long jumps, game time standing still, cancels, frame timers.
struct ModelTimer {
    int id = 0;
    int clock = 0; // 0 game, 1 real, 2 frames
    // Measured on the timer's own clock: seconds for 0 and 1, a frame count for 2.
    double due = 0, interval = 0;
    // For a repeating timer 0 means no limit; otherwise the number of ticks still to come.
    int ticksLeft = 0;
    // A finished or cancelled timer stays in the list with alive false, so positions in the list
    // do not change.
    bool repeating = false, alive = true;
    // Decides between timers with equal dues; the lower one fires first.
    unsigned long long seq = 0;
};

// Owns a bag as one cancelable, so a timer that only comes in a bag sits with the others.
struct BagCancel final : Cancelable {
    std::unique_ptr<SubscriptionBag> bag;
    explicit BagCancel(std::unique_ptr<SubscriptionBag> b)
        : bag(std::move(b))
    {
    }
    void Cancel() override { bag->Clear(); }
    bool IsActive() const override { return bag->Count() > 0; }
};

// The reference that the real timers are measured against. The test adds timers and marks
// cancelled ones itself; Step does the firing and arms repeating timers again.
struct Model {
    std::vector<ModelTimer> timers;
    unsigned long long seq = 0;
    // Pairs of timer id and frame count. The caller owns the list, which must outlive the model.
    std::vector<std::pair<int, long long>>& fired;
    explicit Model(std::vector<std::pair<int, long long>>& log)
        : fired(log)
    {
    }

    // Fires what is due on one clock, at most once for each timer. It reads the frame count for
    // the log, so it has to be called after the engine's frame and before the next one.
    void Step(int clock, double now)
    {
        // Collected before anything fires, so a timer armed again below waits for a later step.
        // The pointers stay valid because nothing is added to the list meanwhile.
        std::vector<ModelTimer*> due;
        // The margin of 1e-9 lets a timer count as due when rounding leaves it a hair after now.
        for (ModelTimer& t : timers) {
            if (t.alive && t.clock == clock && t.due <= now + 1e-9) due.push_back(&t);
        }
        std::sort(due.begin(), due.end(),
            [](auto* a, auto* b) { return a->due != b->due ? a->due < b->due : a->seq < b->seq; });
        for (ModelTimer* t : due) {
            fired.emplace_back(t->id, Time::FrameCount());
            // A one-shot ends here. With a limit of 3 the count goes 2, 1, 0 and the third tick is
            // the last; with 0 the first test fails, so nothing is counted down.
            if (!t->repeating || (t->ticksLeft > 0 && --t->ticksLeft == 0)) {
                t->alive = false;
                continue;
            }
            // Counts from the old due and not from now, so ticks do not drift: due 1.0, interval
            // 0.2 and now 1.1 give 1.2. When even that has passed, the missed ticks are dropped
            // and counting restarts from now: at 3.5 the next one is 3.7.
            double next = t->due + t->interval;
            if (next <= now) next = clock == 2 ? now + 1 : now + t->interval;
            t->due = next;
            // A new number on each arming puts the timer behind those already waiting for the same
            // due.
            t->seq = seq++;
        }
    }
};

TEST(Timers, MatchAPlainListOverALongUnevenRun)
{
    Engine engine;
    std::mt19937 rng(12345);
    // Draws share one generator, so adding, removing or reordering a draw changes the whole run
    // after it.
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto chance = [&](double p) { return uniform(0, 1) < p; };
    // Filled by the real callbacks and by the model; the two must match entry by entry, order
    // included.
    std::vector<std::pair<int, long long>> real, modelled;
    Model model(modelled);
    std::map<int, Subscription> handles;
    int nextId = 0;

    auto make = [&](int burst) {
        for (int k = 0; k < burst; ++k) {
            ModelTimer t;
            t.id = nextId++;
            // About 15% frame timers, 25% on the real clock and 60% on the game clock.
            t.clock = chance(0.15) ? 2 : chance(0.3) ? 1 : 0;
            // Half of the timers are short, up to 0.05 s; about 35% reach 3 s, 12% reach 400 s and
            // 3% reach 100000 s.
            const double scale = chance(0.5) ? 0.05 : chance(0.7) ? 3 : chance(0.8) ? 400 : 1e5;
            // Rounded to float before it is used, so the model computes its due from exactly the
            // value the timer gets.
            const float delay = static_cast<float>(uniform(0, scale));
            const int frames = static_cast<int>(uniform(0, scale * 60));
            t.repeating = chance(0.5);
            // Half of the repeating timers have no limit, the others 1 to 5 ticks.
            t.ticksLeft = t.repeating ? (chance(0.5) ? 0 : 1 + static_cast<int>(uniform(0, 5))) : 1;
            // The id is copied because t is gone when the callback runs; the log is held by
            // reference.
            auto fn = [&real, id = t.id] { real.emplace_back(id, Time::FrameCount()); };
            const double now = t.clock == 0 ? Time::GameTime()
                : t.clock == 1              ? Time::RealTime()
                                            : static_cast<double>(Time::FrameCount());
            const TimeKind kind = t.clock == 1 ? TimeKind::Real : TimeKind::Game;
            if (t.clock == 2) {
                // An interval of 0 frames counts as 1 in the model, while EveryFrames below is
                // given the raw number and has to come to the same.
                t.interval = t.repeating ? std::max(frames, 1) : 0;
                t.due = now + (t.repeating ? t.interval : std::max(frames, 0));
                if (t.repeating) {
                    auto bag = std::make_unique<SubscriptionBag>(); // frame repeats only come in a bag
                    Timers::EveryFrames(*bag, frames, fn);
                    // EveryFrames is given no limit, so the one drawn above is dropped.
                    t.ticksLeft = 0;
                    handles[t.id] = Subscription(std::make_shared<BagCancel>(std::move(bag)));
                } else {
                    handles[t.id] = Timers::AfterFrames(frames, fn);
                }
            } else if (t.repeating) {
                // Keeps the interval above zero, so that a repeating timer's next due lies after
                // its last one.
                t.interval = std::max<double>(delay, 1e-6);
                t.due = now + t.interval;
                handles[t.id] = Timers::Every(delay, fn, { .ticks = t.ticksLeft, .clock = kind });
            } else {
                t.due = now + delay;
                handles[t.id] = Timers::After(delay, fn, kind);
            }
            // Numbered in the order the real timers were made, which settles equal dues in both.
            t.seq = model.seq++;
            model.timers.push_back(t);
        }
    };

    // May well pick a timer that has already fired, since handles stay in the map until cancelled
    // here; cancelling such a one must change nothing. The entry is erased last because the loop
    // still reads its key.
    auto cancel = [&](std::map<int, Subscription>::iterator it) {
        it->second.Cancel();
        for (ModelTimer& t : model.timers)
            t.alive = t.alive && t.id != it->first;
        handles.erase(it);
    };
    for (int frame = 0; frame < 600; ++frame) {
        make(chance(0.05) ? 150 : static_cast<int>(uniform(0, 6)));
        for (int k = 0; k < 3 && !handles.empty(); ++k)
            cancel(std::next(handles.begin(), static_cast<long>(uniform(0, static_cast<double>(handles.size())))));
        // Six times in the run, at frames 50, 150 and so on up to 550.
        if (frame % 100 == 50) { // many timers made and cancelled before they come near
            const int from = nextId;
            make(400);
            for (int id = from; id < nextId; ++id)
                cancel(handles.find(id));
        }
        if (chance(0.05)) Time::SetTimeScale(chance(0.5) ? 0.0f : 1.0f);
        // Mostly 1/60 s, with about one frame in ten of 2.5 s and one in fifty of 500 s, which
        // makes many dues pass at once.
        const float step = chance(0.02) ? 500.0f : chance(0.1) ? 2.5f : 1.0f / 60.0f;
        // The engine goes first because it moves the clocks that the model's steps then read.
        engine.Frame(step);
        // Game, then real, then frames: the logs are compared in order, so the model has to take
        // the clocks in the order the engine does.
        model.Step(0, Time::GameTime());
        model.Step(1, Time::RealTime());
        model.Step(2, static_cast<double>(Time::FrameCount()));
        ASSERT_EQ(real, modelled) << "frame " << frame;
    }
    // Also catches timers that were cancelled or finished but are still counted, which the log of
    // firings would not show.
    int live = 0;
    for (const ModelTimer& t : model.timers)
        live += t.alive ? 1 : 0;
    EXPECT_EQ(Timers::LiveCount(), live);
    EXPECT_GT(real.size(), 50000u); // the run is not a trivial one
}

// A host that sleeps between frames wakes when NextDue says: never after the earliest live
// timer on that clock, and exactly then while nothing was cancelled.
TEST(Timers, NextDueIsTheEarliestTimerOnItsClock)
{
    Engine engine;
    std::mt19937 rng(777);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::vector<std::pair<int, long long>> fired;
    Model model(fired);
    std::vector<Subscription> handles;
    // With no timer on the clock the answer is infinity, so a caller can take the minimum without
    // a special case.
    EXPECT_EQ(Timers::NextDue(TimeKind::Game), std::numeric_limits<double>::infinity());
    for (int id = 0; id < 400; ++id) {
        ModelTimer t;
        t.id = id;
        t.clock = id % 2;
        const TimeKind kind = t.clock == 1 ? TimeKind::Real : TimeKind::Game;
        // A third of the timers each fall within 0.5 s, 40 s and 50000 s.
        const float delay = static_cast<float>(uniform(0, id % 3 == 0 ? 0.5 : id % 3 == 1 ? 40 : 5e4));
        t.repeating = id % 5 == 0;
        t.ticksLeft = t.repeating ? 0 : 1;
        t.interval = t.repeating ? std::max<double>(delay, 1e-6) : 0;
        // No frame has run yet, so both clocks are at zero and a delay is also the due time.
        t.due = t.repeating ? t.interval : delay;
        t.seq = model.seq++;
        handles.push_back(t.repeating ? Timers::Every(delay, [] {}, { .clock = kind })
                                      : Timers::After(
                                          delay, [] {}, kind));
        model.timers.push_back(t);
    }
    // Looks through the whole model; gives infinity when nothing on the clock is alive.
    auto earliest = [&](int clock) {
        double due = std::numeric_limits<double>::infinity();
        for (const ModelTimer& t : model.timers)
            if (t.alive && t.clock == clock) due = std::min(due, t.due);
        return due;
    };
    for (int frame = 0; frame < 400; ++frame) {
        if (frame == 200) { // from here on, cancelled timers may still count until their time
            // Handles and model timers share their index, the id. Even ids are the game-clock
            // ones, so that clock is emptied and the real one keeps all of its timers.
            for (std::size_t i = 0; i < handles.size(); i += 2) {
                handles[i].Cancel();
                model.timers[i].alive = false;
            }
        }
        // Each fiftieth frame jumps 900 s, and that test comes first: frame 49 is also a multiple
        // of 7.
        const float step = frame % 50 == 49 ? 900.0f : frame % 7 == 0 ? 2.5f : 1.0f / 60.0f;
        engine.Frame(step);
        // Moves the repeating timers' dues on, without which the earliest one would stay in the
        // past.
        model.Step(0, Time::GameTime());
        model.Step(1, Time::RealTime());
        for (int clock : { 0, 1 }) {
            const double now = clock == 0 ? Time::GameTime() : Time::RealTime();
            const double next = Timers::NextDue(clock == 0 ? TimeKind::Game : TimeKind::Real);
            // After a frame nothing due may be left over, so the next due is never earlier than
            // now.
            ASSERT_GE(next, now) << "frame " << frame;
            // Exact equality of doubles holds only because the model adds up dues the same way the
            // timers do. After the cancelling a host may wake too early, but still not too late.
            if (frame < 200)
                ASSERT_EQ(next, earliest(clock)) << "frame " << frame << " clock " << clock;
            else
                ASSERT_LE(next, earliest(clock)) << "frame " << frame << " clock " << clock;
        }
    }
}

// Real seconds until something timed falls due, for a host deciding how long to sleep.
TEST(Engine, SecondsUntilDueCountsTimersAndTimedWaitsOnBothClocks)
{
    // The expected seconds are real ones, whatever clock the timer or wait is on.
    struct Case {
        const char* what;
        float scale;
        std::function<void(SubscriptionBag&, quilltest::Recorder&)> make;
        double seconds;
    };
    const double never = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { "nothing timed", 1, [](SubscriptionBag&, quilltest::Recorder&) {}, never },
        { "a real-time timer", 1,
            [](SubscriptionBag& b, quilltest::Recorder&) {
                Timers::After(
                    b, 0.25f, [] {}, TimeKind::Real);
            },
            0.25 },
        { "a game-time timer", 1, [](SubscriptionBag& b, quilltest::Recorder&) { Timers::After(b, 0.5f, [] {}); },
            0.5 },
        { "a game-time timer at half speed", 0.5f,
            [](SubscriptionBag& b, quilltest::Recorder&) { Timers::After(b, 0.5f, [] {}); }, 1.0 },
        { "a game-time timer while time stands still", 0,
            [](SubscriptionBag& b, quilltest::Recorder&) { Timers::After(b, 0.5f, [] {}); }, never },
        { "the earlier of two clocks", 1,
            [](SubscriptionBag& b, quilltest::Recorder&) {
                Timers::After(b, 0.5f, [] {});
                Timers::After(
                    b, 0.125f, [] {}, TimeKind::Real);
            },
            0.125 },
        { "a frame timer (comes with the next frame)", 1,
            [](SubscriptionBag& b, quilltest::Recorder&) { Timers::AfterFrames(b, 3, [] {}); }, never },
        { "a routine waiting real seconds", 1,
            [](SubscriptionBag&, quilltest::Recorder& r) {
                // The lambda is called on the spot and captures nothing. That matters: captures
                // would live in the temporary lambda, which is gone when the routine resumes.
                r.StartRoutine([]() -> Routine { co_await WaitRealSeconds { 0.375f }; }());
            },
            0.375 },
        { "a routine waiting game seconds at double speed", 2,
            [](SubscriptionBag&, quilltest::Recorder& r) {
                r.StartRoutine([]() -> Routine { co_await WaitSeconds { 0.75f }; }());
            },
            0.375 },
    };
    for (const Case& c : cases) {
        Engine engine;
        auto& owner = engine.CreateObject("Owner").AddComponent<quilltest::Recorder>();
        SubscriptionBag bag;
        // Moves both clocks off zero first, so that a due time mistaken for the remaining time
        // would show.
        engine.Frame(0.1f);
        // Game seconds are divided by the scale: 0.5 at half speed takes 1.0, 0.75 at double speed
        // takes 0.375, and at scale 0 the wait has no end.
        Time::SetTimeScale(c.scale);
        c.make(bag, owner);
        EXPECT_DOUBLE_EQ(engine.SecondsUntilDue(), c.seconds) << c.what;
        // The scale belongs to Time and not to this engine, so the case puts it back itself.
        Time::SetTimeScale(1);
    }
}

class RoutineOwner : public quilltest::Recorder { };

// Passes through one wait of each kind and logs the frame it resumes in. The log is held by
// reference across the waits, so it has to outlive the routine.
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
    // Lives in the routine's own frame, which survives the waits, so the condition may refer to
    // it.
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
    // Steps are 0.1 s. Frame 1 ends at 0.1; 0.5 s of game time leads to frame 6 and 0.2 s of real
    // time to frame 8. The end of frame 8 is still frame 8. The condition is checked there once
    // and then in frames 9 and 10, where its count reaches 3.
    EXPECT_EQ(log, (std::vector<std::string> { "start", "frame 1", "game 6", "real 8", "end 8", "until 10" }));
    EXPECT_FALSE(h.IsRunning());
}

// Counts its own resumptions until something else ends it. The counter belongs to the caller and
// must outlive the routine.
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
    // 0 switches the object off, 1 destroys it, 2 stops the routine through its handle.
    for (int way = 0; way < 3; ++way) {
        SceneObject& o = engine.CreateObject("O");
        auto& c = static_cast<quilltest::Recorder&>(o.AddComponent(std::make_unique<quilltest::Recorder>()));
        int n = 0;
        RoutineHandle h = c.StartRoutine(Forever(n));
        engine.RunFrames(2);
        // One from the start, which runs up to the first wait at once, and one for each of the two
        // frames.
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

// Takes the handle by reference because the caller can fill it only after StartRoutine has
// returned, when the part before the first wait has already run. So the handle may not be used
// before that wait.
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
    // One count at the start and one after the first wait; the third is never reached.
    EXPECT_EQ(n, 2);

    int m = 0;
    SubscriptionBag bag;
    // The handle itself is a temporary; the subscription in the bag is what can still stop the
    // routine.
    bag.Add(c.StartRoutine(Forever(m)).AsSubscription());
    bag.Clear();
    engine.RunFrames(2);
    // The 1 comes from the run up to the first wait; the cleared bag stops the rest.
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
    // Refused before its first line: not even the part up to the first wait runs, and the handle
    // that comes back reports nothing running.
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(log.Contains("cannot start a routine"));
}

} // namespace
