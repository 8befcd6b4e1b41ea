// Tween manager: start values, eases, loops, pause, kill, from values, completion actions,
// destroyed targets and rotation shakes.
#include "platform/tween/TweenManager.h"

#include "platform/device/Random.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace quill;

namespace {

// A value that can be "destroyed" from the outside, as a scene object can.
struct Box {
    // Holds at most four channels; the accessors built by `Target` do not check their count
    // against this size.
    float v[4] = { 0, 0, 0, 0 };
    bool alive = true;
    // Counts calls of the setter, not channels, so a three-channel write adds one.
    int writes = 0;
};

// The accessors keep a reference to `box`, so it must outlive every use of the tween. The box
// address and `property` together tell the manager which tweens drive the same value, as the
// replacement test below shows.
std::unique_ptr<TweenTarget> Target(Box& box, int channels = 1, int property = 1)
{
    return std::make_unique<FunctionTweenTarget>(
        channels,
        [&box, channels](float* out) {
            for (int i = 0; i < channels; ++i)
                out[i] = box.v[i];
        },
        [&box, channels](const float* in) {
            for (int i = 0; i < channels; ++i)
                box.v[i] = in[i];
            ++box.writes;
        },
        [&box] { return box.alive; }, &box, property);
}

} // namespace

TEST(TweenManager, RunsFromTheCurrentValueWithTheEaseAndCompletesOnce)
{
    TweenManager m;
    Box box;
    box.v[0] = 10;
    int completed = 0;
    // The start value is read from the box, so the run goes from 10 to 20 and a quarter of the
    // time gives 12.5.
    Tween t = m.To(Target(box), 20.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    m.Step(0.25f);
    EXPECT_FLOAT_EQ(box.v[0], 12.5f);
    m.Step(0.25f);
    EXPECT_FLOAT_EQ(box.v[0], 15.0f);
    EXPECT_TRUE(t.IsPlaying());
    // Total time is now 1.1 s, past the end: the value must stop at 20 and not overshoot.
    m.Step(0.6f);
    EXPECT_FLOAT_EQ(box.v[0], 20.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.IsActive());
    // A further step must not run the completion action again.
    m.Step(1.0f);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(m.ActiveCount(), 0);

    Box quad;
    m.To(Target(quad), 1.0f, 2.0f); // default ease is out-quad
    m.Step(1.0f);
    // Half-way through, out-quad gives 1 - 0.5 * 0.5 = 0.75, where a linear run would give 0.5.
    EXPECT_FLOAT_EQ(quad.v[0], 0.75f);
}

TEST(TweenManager, LoopsRestartFromTheStartAndCompleteAfterTheLastPass)
{
    TweenManager m;
    Box box;
    int completed = 0;
    Tween t = m.To(Target(box), 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++completed; });
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(box.v[0], 0.5f);
    m.Step(1.0f); // 1.5 s: half-way through the second pass
    EXPECT_FLOAT_EQ(box.v[0], 0.5f);
    EXPECT_EQ(t.CompletedLoops(), 1);
    m.Step(1.25f); // 2.75 s
    EXPECT_FLOAT_EQ(box.v[0], 0.75f);
    EXPECT_EQ(completed, 0);
    // Reaches 3.0 s exactly. The last pass must rest on the end value instead of wrapping back to
    // the start.
    m.Step(0.25f);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(box.v[0], 1.0f);

    Box forever;
    // A loop count of -1 repeats without end, so `IsPlaying` still holds after ten passes.
    Tween f = m.To(Target(forever), 4.0f, 1.0f).SetEase(Ease::Linear).SetLoops(-1);
    for (int i = 0; i < 41; ++i)
        m.Step(0.25f); // 10.25 s
    EXPECT_TRUE(f.IsPlaying());
    // A quarter into the eleventh pass: 4 * 0.25 = 1.
    EXPECT_FLOAT_EQ(forever.v[0], 1.0f);
    EXPECT_EQ(f.CompletedLoops(), 10);
}

TEST(TweenManager, PauseStaysPausedUntilPlay)
{
    TweenManager m;
    Box box;
    Tween t = m.To(Target(box), 1.0f, 1.0f).SetEase(Ease::Linear);
    m.Step(0.5f);
    t.Pause();
    // Ten seconds go by, far beyond the duration. None of it may be counted, so after `Play` a
    // quarter second leads from 0.5 to 0.75.
    for (int i = 0; i < 10; ++i)
        m.Step(1.0f);
    EXPECT_FLOAT_EQ(box.v[0], 0.5f);
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    t.Play();
    m.Step(0.25f);
    EXPECT_FLOAT_EQ(box.v[0], 0.75f);
}

TEST(TweenManager, KillWithAndWithoutCompleting)
{
    TweenManager m;
    Box a, b;
    int doneA = 0, doneB = 0;
    Tween ta = m.To(Target(a), 8.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++doneA; });
    Tween tb = m.To(Target(b), 8.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++doneB; });
    m.Step(0.5f);
    ta.Kill();
    // Completing on kill writes the end value and runs the action at once, without waiting for a
    // step. The plain kill above leaves the value where it was, at 4.
    tb.Kill(true);
    EXPECT_FLOAT_EQ(a.v[0], 4.0f);
    EXPECT_FLOAT_EQ(b.v[0], 8.0f);
    EXPECT_EQ(doneA, 0);
    EXPECT_EQ(doneB, 1);
    m.Step(1.0f);
    EXPECT_FLOAT_EQ(a.v[0], 4.0f);
    EXPECT_EQ(doneB, 1);
    tb.Kill(true); // already ended: nothing
    EXPECT_EQ(doneB, 1);
    EXPECT_EQ(m.ActiveCount(), 0);
}

TEST(TweenManager, FromValues)
{
    TweenManager m;
    Box swap, given;
    swap.v[0] = 5;
    // Without an argument, `From` swaps the ends: the tween runs from the given 1 to the 5 the box
    // held, so half-way is 3.
    m.To(Target(swap), 1.0f, 1.0f).SetEase(Ease::Linear).From();
    EXPECT_FLOAT_EQ(swap.v[0], 1.0f); // jumps to the given value at once
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(swap.v[0], 3.0f);
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(swap.v[0], 5.0f);

    given.v[0] = 100;
    given.v[1] = 100;
    Box* g = &given;
    // An explicit start replaces the current values, so the 100s play no part and half-way is (5,
    // 10).
    m.To(Target(*g, 2), Vec2 { 10, 20 }, 1.0f).SetEase(Ease::Linear).From(Vec2 { 0, 0 });
    EXPECT_FLOAT_EQ(given.v[0], 0.0f);
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(given.v[0], 5.0f);
    EXPECT_FLOAT_EQ(given.v[1], 10.0f);
}

TEST(TweenManager, DestroyedTargetEndsSilently)
{
    TweenManager m;
    Box box;
    int completed = 0;
    Tween t = m.To(Target(box), 1.0f, 1.0f).OnComplete([&] { ++completed; });
    m.Step(0.5f);
    // The box's memory is still valid here, so a stray write would go unnoticed without this
    // count.
    const int writes = box.writes;
    box.alive = false;
    m.Step(1.0f);
    EXPECT_EQ(box.writes, writes);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(t.IsActive());
    t.Kill(true); // still nothing
    EXPECT_EQ(completed, 0);

    Box paused; // a paused tween of a destroyed object is dropped as well
    Tween p = m.To(Target(paused), 1.0f, 1.0f);
    p.Pause();
    paused.alive = false;
    m.Step(0.1f);
    EXPECT_FALSE(p.IsActive());
    EXPECT_EQ(m.ActiveCount(), 0);
}

TEST(TweenManager, CompletionActionsMayStartAndKillTweens)
{
    TweenManager m;
    Box box, other;
    // Declared outside the action so that the handle assigned in it can be checked after the step.
    Tween second;
    Tween victim = m.To(Target(other), 1.0f, 10.0f);
    // The action runs inside `Step`, so the manager's set of tweens grows and shrinks while it is
    // being advanced.
    m.To(Target(box), 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] {
        second = m.To(Target(box), 0.0f, 1.0f).SetEase(Ease::Linear);
        victim.Kill();
    });
    m.Step(0.5f);
    // This also shows that the new tween gets no time from the step that created it; otherwise the
    // value would already be below 1.
    EXPECT_FLOAT_EQ(box.v[0], 1.0f); // the chained tween starts from where the first ended
    EXPECT_TRUE(second.IsPlaying());
    EXPECT_FALSE(victim.IsActive());
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(box.v[0], 0.5f);
}

TEST(TweenManager, LaterTweenWinsAndReplacesPausedOnesOfTheSameProperty)
{
    TweenManager m;
    Box box;
    Tween old = m.To(Target(box), 10.0f, 1.0f).SetEase(Ease::Linear);
    m.Step(0.5f);
    Tween newer = m.To(Target(box), 0.0f, 1.0f).SetEase(Ease::Linear); // from 5
    // Both tweens write in this step: the old one reaches 10, then the newer one writes 2.5 over
    // it. The result depends on tweens being applied in creation order.
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(box.v[0], 2.5f);
    EXPECT_TRUE(newer.IsPlaying());

    old.Kill();
    newer.Pause();
    m.To(Target(box, 1, /*property*/ 2), 3.0f, 1.0f); // another property keeps the paused one
    EXPECT_TRUE(newer.IsActive());
    // The paused tween is dropped as soon as the new one is created, with no step in between.
    m.To(Target(box), 3.0f, 1.0f);
    EXPECT_FALSE(newer.IsActive());
}

TEST(TweenManager, ZeroDurationCompletesOnTheNextStepAndRealTimeIgnoresGameTime)
{
    TweenManager m;
    Box zero, real, game;
    int done = 0;
    m.To(Target(zero), 3.0f, 0.0f).OnComplete([&] { ++done; });
    m.To(Target(real), 1.0f, 1.0f).SetEase(Ease::Linear).SetRealTime(true);
    m.To(Target(game), 1.0f, 1.0f).SetEase(Ease::Linear);
    // The first argument is scaled game time, the second real time. The zero-length tween
    // completes although no game time passes, and only the real-time one moves half-way.
    m.Step(0.0f, 0.5f); // time scale 0
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(zero.v[0], 3.0f);
    EXPECT_FLOAT_EQ(real.v[0], 0.5f);
    EXPECT_FLOAT_EQ(game.v[0], 0.0f);
}

TEST(TweenManager, ShakeStaysWithinStrengthAndEndsWhereItBegan)
{
    // A fixed seed makes the random shake the same on every run.
    Random::Seed(7);
    TweenManager m;
    Box rot;
    rot.v[0] = 10;
    rot.v[1] = 20;
    rot.v[2] = 30;
    const Vec3 strength { 30, 30, 45 };
    bool done = false;
    m.Shake(Target(rot, 3), 1.0f, strength, 4, 90.0f, false).OnComplete([&] { done = true; });
    float peak = 0;
    // Stops at about 0.99 s, just before the end, so the limits are checked while the shake is
    // still running. The small margin allows for float rounding.
    for (int i = 0; i < 99; ++i) {
        m.Step(0.01f);
        EXPECT_LE(std::fabs(rot.v[0] - 10), strength.x + 1e-3f);
        EXPECT_LE(std::fabs(rot.v[1] - 20), strength.y + 1e-3f);
        EXPECT_LE(std::fabs(rot.v[2] - 30), strength.z + 1e-3f);
        peak = std::max(peak, std::fabs(rot.v[2] - 30));
    }
    // A shake that never moved would pass all the limit checks above.
    EXPECT_GT(peak, 1.0f); // it does move
    // Carries the time past 1 s, after which each channel must be back at its starting value.
    m.Step(0.02f);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(rot.v[0], 10);
    EXPECT_FLOAT_EQ(rot.v[1], 20);
    EXPECT_FLOAT_EQ(rot.v[2], 30);

    // Without randomness one swing reaches the full strength half-way; fading keeps it there
    // for the first swing only.
    Box one;
    m.Shake(Target(one, 3), 1.0f, { 0, 0, 45 }, 1, 0.0f, true);
    m.Step(0.5f);
    EXPECT_NEAR(one.v[2], 45.0f, 1e-3f);
}

TEST(TweenManager, PlainFloatTargetsAreWrittenInPlace)
{
    TweenManager m;
    float colour[4] = { 0, 0, 0, 0 };
    int done = 0;
    // The target is handed the array itself, so `colour` must stay alive while the tween runs.
    m.To(std::make_unique<FloatTweenTarget>(colour, 4), Color { 1, 0.5f, 0, 1 }, 1.0f)
        .SetEase(Ease::Linear)
        .OnComplete([&] { ++done; });
    m.Step(0.5f);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);
    // Each channel runs to its own end value: the second goes from 0 to 0.5, so it is at 0.25
    // half-way.
    EXPECT_FLOAT_EQ(colour[1], 0.25f);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
    m.Step(0.5f);
    // Compared exactly, since a finished tween must land on the end value without rounding error.
    EXPECT_EQ(colour[1], 0.5f);
    EXPECT_EQ(done, 1);
}
