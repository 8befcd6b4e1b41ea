// UI state animator: groups snapped to state 0 and sent to a state, pauses, hiding states,
// elements on switched-off screens.
#include "foundation/VUIAnimator.h"

#include "WidgetWorld.h"
#include "platform/log/Log.h"
#include "platform/tween/TweenManager.h"

using namespace quill;
using quilltest::WidgetWorld;

namespace {

VUIAnimator::State MakeState(
    float time, Vec2 pos, Vec3 scale, Color color, bool active = true, Ease ease = Ease::Linear)
{
    return { time, pos, scale, color, ease, active };
}

const Vec2 NoPos { -1, -1 };
const Vec3 NoScale { -1, -1, -1 };
const Color NoColor { 0, 0, 0, 0 };

class Animators : public WidgetWorld {
protected:
    VUIAnimator& Animated(const std::string& name, std::vector<VUIAnimator::State> states,
        const std::string& group = "start", SceneObject* parent = nullptr)
    {
        Image& image = Element(name, {}, { 100, 100 }, parent);
        auto a = std::make_unique<VUIAnimator>();
        a->nameAnimator = group;
        a->stateList = std::move(states);
        return static_cast<VUIAnimator&>(image.Object().AddComponent(std::move(a)));
    }
    static Vec2 Pos(VUIAnimator& a) { return a.rectTrans->AnchoredPosition(); }
};

} // namespace

TEST_F(Animators, SnapsToStateZeroThenTweensIntoStateOne)
{
    VUIAnimator& a = Animated("Logo",
        {
            MakeState(0.5f, { 0, -300 }, { 0.5f, 0.5f, 1 }, { 1, 1, 1, 0 }),
            MakeState(1.0f, { 100, 0 }, { 2, 2, 1 }, { 1, 1, 1, 1 }),
        });
    EXPECT_EQ(a.state.Value(), 0);
    EXPECT_TRUE(a.image);
    Advance(1.0f); // state 0 played on the first enable
    EXPECT_EQ(Pos(a), (Vec2 { 0, -300 }));

    a.rectTrans->SetAnchoredPosition({ 999, 999 });
    VUIAnimator::SetDefault("start");
    EXPECT_EQ(Pos(a), (Vec2 { 0, -300 })); // at once, no tween
    VUIAnimator::SetState("start", 1);
    EXPECT_EQ(a.state.Value(), 1);
    Advance(0.5f);
    EXPECT_NEAR(Pos(a).x, 50, 0.01f);
    EXPECT_NEAR(Pos(a).y, -150, 0.01f);
    EXPECT_NEAR(a.Object().LocalScale().x, 1.25f, 1e-3f);
    EXPECT_NEAR(a.image->GetColor().a, 0.5f, 1e-3f);
    Advance(0.5f);
    EXPECT_EQ(Pos(a), (Vec2 { 100, 0 }));
    EXPECT_EQ(a.image->GetColor(), (Color { 1, 1, 1, 1 }));

    // The same state again: nothing starts.
    const int running = TweenManager::Main().ActiveCount();
    VUIAnimator::SetState("start", 1);
    EXPECT_EQ(TweenManager::Main().ActiveCount(), running);
    EXPECT_FALSE(a.posTween.IsActive());

    // Out of range: an index error, nothing animated.
    EXPECT_THROW(VUIAnimator::SetState("start", 5), std::out_of_range);
    EXPECT_EQ(TweenManager::Main().ActiveCount(), running);
}

TEST_F(Animators, AHiddenStateSwitchesOffOnlyAfterAMove)
{
    VUIAnimator& moving = Animated(
        "Moving", { MakeState(0.25f, {}, NoScale, NoColor), MakeState(0.5f, { 50, 0 }, NoScale, NoColor, false) });
    VUIAnimator& still = Animated(
        "Still", { MakeState(0.25f, {}, NoScale, NoColor), MakeState(0.5f, NoPos, { 2, 2, 2 }, NoColor, false) });
    Advance(0.5f);
    VUIAnimator::SetState("start", 1);
    Advance(0.25f);
    EXPECT_TRUE(moving.Object().ActiveSelf()); // still moving
    Advance(0.5f);
    EXPECT_FALSE(moving.Object().ActiveSelf());
    EXPECT_TRUE(still.Object().ActiveSelf()); // no position target: it never switches off

    // Sent back to state 0, the hidden element is switched on again and moves back.
    VUIAnimator::SetState("start", 0);
    EXPECT_TRUE(moving.Object().ActiveSelf());
    Advance(0.5f);
    EXPECT_EQ(Pos(moving), (Vec2 { 0, 0 }));
}

TEST_F(Animators, ASecondStatePausesRunningTweensAndStartsFromWhereTheyStood)
{
    VUIAnimator& a = Animated("A",
        {
            MakeState(1, { 0, 0 }, NoScale, NoColor),
            MakeState(1, { 100, 0 }, NoScale, NoColor),
            MakeState(1, { 100, 100 }, NoScale, NoColor),
        });
    Advance(1);
    VUIAnimator::SetState("start", 1);
    Advance(0.5f);
    Tween first = a.posTween;
    VUIAnimator::SetState("start", 2);
    EXPECT_FALSE(first.IsPlaying());
    Advance(0.5f); // from (50, 0) half-way to (100, 100)
    EXPECT_NEAR(Pos(a).x, 75, 0.01f);
    EXPECT_NEAR(Pos(a).y, 50, 0.01f);
    Advance(1);
    EXPECT_EQ(Pos(a), (Vec2 { 100, 100 }));
}

TEST_F(Animators, SetStateReachesSwitchedOffElementsAndScreens)
{
    VUIAnimator& off = Animated(
        "Off", { MakeState(0.25f, { 0, 0 }, NoScale, NoColor), MakeState(0.25f, { 40, 0 }, NoScale, NoColor) });
    Advance(0.5f);
    off.Object().SetActive(false);
    SceneObject& screen = engine.CreateObject("Screen", canvasObject);
    screen.AddComponent<RectTransform>();
    screen.SetActive(false);
    VUIAnimator& hidden = Animated("OnHiddenScreen",
        { MakeState(0.25f, { 0, 0 }, NoScale, NoColor), MakeState(0.25f, { 0, 80 }, NoScale, NoColor) }, "start",
        &screen);
    LogCapture log;
    Animated("Empty", {}, "start"); // no states: its enable fails with an index error, logged
    EXPECT_EQ(log.Errors().size(), 1u);

    VUIAnimator::SetDefault("start"); // skips the empty list, leaves on/off alone
    EXPECT_FALSE(off.Object().ActiveSelf());
    VUIAnimator::SetState("start", 1);
    EXPECT_TRUE(off.Object().ActiveSelf());
    EXPECT_TRUE(hidden.Object().ActiveSelf());
    EXPECT_FALSE(hidden.IsActiveAndEnabled()); // its screen is off: stored, not played
    EXPECT_EQ(hidden.state.Value(), 1);
    Advance(0.5f);
    EXPECT_EQ(Pos(off), (Vec2 { 40, 0 }));
    EXPECT_EQ(hidden.rectTrans->AnchoredPosition(), (Vec2 { 0, 0 }));
    screen.SetActive(true); // enabled now: state 1 is played
    Advance(0.5f);
    EXPECT_EQ(hidden.rectTrans->AnchoredPosition(), (Vec2 { 0, 80 }));

    // Other groups are left alone.
    VUIAnimator::SetState("game", 0);
    EXPECT_EQ(off.state.Value(), 1);
}
