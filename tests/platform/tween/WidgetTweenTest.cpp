// Widget tweens through the engine's frames: game time, destroyed targets, shakes.
#include "platform/device/Random.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/UiFixture.h"

using namespace quill;
using quilltest::UiWorld;

// Every tween starts from the value its target holds when it is made, and linear easing makes the
// expected numbers plain means of start and target. Alpha runs from the 0.2 set here, the others
// from the image's defaults.
TEST_F(UiWorld, WidgetTweensRunInGameTimeFromTheCurrentValue)
{
    Image& image = ImageAt("Img", { 0, 0 }, { 100, 100 });
    auto& group = image.Object().AddComponent<FadeGroup>();
    group.SetAlpha(0.2f);
    Tween fade = Tweens::Alpha(group, 1.0f, 0.5f).SetEase(Ease::Linear);
    Tweens::AnchoredPosition(*image.Transform(), { 100, 50 }, 0.5f).SetEase(Ease::Linear);
    Tweens::Colour(image, { 0, 0, 0, 0 }, 0.5f).SetEase(Ease::Linear);
    Tweens::Fill(image, 0.0f, 0.5f).SetEase(Ease::Linear);
    Tweens::Scale(image.Object(), { 3, 3, 3 }, 0.5f).SetEase(Ease::Linear);
    Tweens::Rotation(image.Object(), { 0, 0, 90 }, 0.5f).SetEase(Ease::Linear);
    // Half of the 0.5 s: alpha is 0.2 + 0.8 * 0.5 = 0.6, scale is midway from 1 to 3, and rotation
    // is 45 of 90 degrees.
    engine.Advance(0.25f);
    EXPECT_NEAR(group.Alpha(), 0.6f, 1e-3);
    EXPECT_NEAR(image.Transform()->AnchoredPosition().x, 50, 0.01f);
    EXPECT_NEAR(image.GetColor().g, 0.5f, 1e-3);
    EXPECT_NEAR(image.FillAmount(), 0.5f, 1e-3);
    EXPECT_NEAR(image.Object().LocalScale().x, 2, 1e-3);
    EXPECT_NEAR(image.Object().LocalRotation().z, 45, 0.01f);

    // The one-second advance below is twice the tweens' length, so one that ignored the time scale
    // would finish and fail the check.
    Time::SetTimeScale(0); // game time stands still
    engine.Advance(1.0f);
    EXPECT_NEAR(group.Alpha(), 0.6f, 1e-3);
    Time::SetTimeScale(1);
    // With 0.25 s already played, this runs past the end at 0.5 s. The value must land on the
    // target without overshoot.
    engine.Advance(0.5f);
    EXPECT_FLOAT_EQ(group.Alpha(), 1.0f);
    EXPECT_FALSE(fade.IsActive());
    // The moved rectangle's screen position follows the tween.
    EXPECT_NEAR(image.Transform()->WorldPosition().x, 270 + 50, 0.01f);
}

// Both tweens are still in flight at 0.2 s of 1 s when their target goes. The two seconds after
// that would finish them, so a completion callback that still ran would show.
TEST_F(UiWorld, TweenOnADestroyedWidgetEndsSilently)
{
    Image& image = ImageAt("Img", { 0, 0 }, { 100, 100 });
    auto& group = image.Object().AddComponent<FadeGroup>();
    bool completed = false;
    Tween t = Tweens::Alpha(group, 0.0f, 1.0f).OnComplete([&] { completed = true; });
    Tween shake = Tweens::ShakeRotation(image.Object(), 1.0f, { 10, 10, 10 });
    engine.Advance(0.2f);
    engine.Destroy(&image.Object());
    engine.Advance(2.0f);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(shake.IsActive());
    EXPECT_EQ(TweenManager::Main().ActiveCount(), 0);
}

// The comparison at the end is exact, so a finished shake must put the starting rotation back, not
// merely fade out close to it.
TEST_F(UiWorld, RotationShakeReturnsToTheStartingRotation)
{
    // A fixed seed makes draws from Random repeatable, so the mid-shake check gives the same
    // answer on each run.
    Random::Seed(3);
    Image& image = ImageAt("Img", { 0, 0 }, { 100, 100 });
    // A start other than zero tells a return to the start from a reset to zero.
    image.Object().SetLocalRotation({ 0, 0, 15 });
    bool done = false;
    Tweens::ShakeRotation(image.Object(), 0.5f, { 30, 30, 45 }, 1, 90, false).OnComplete([&] { done = true; });
    engine.Advance(0.25f);
    EXPECT_NE(image.Object().LocalRotation(), (Vec3 { 0, 0, 15 }));
    engine.Advance(0.3f);
    EXPECT_TRUE(done);
    EXPECT_EQ(image.Object().LocalRotation(), (Vec3 { 0, 0, 15 }));
}
