// Sprite frame animator: frame timing, passes, the closing fade and switch-off, restarts.
#include "foundation/VAnimator.h"

#include "WidgetWorld.h"
#include "platform/log/Log.h"

using namespace quill;
using quilltest::WidgetWorld;

namespace {

class FrameAnimators : public WidgetWorld {
protected:
    void SetUp() override
    {
        WidgetWorld::SetUp();
        for (int i = 0; i < 3; ++i)
            sprites.push_back(Sprite::Load("images/frame" + std::to_string(i)));
    }
    VAnimator& Animated(int loops, float time = 0.25f, bool badCut = false)
    {
        Image& image = Element("Anim");
        auto a = std::make_unique<VAnimator>();
        a->loopCount = loops;
        a->isBadCutSize = badCut;
        for (auto& s : sprites)
            a->frameList.push_back({ s, time, time });
        return static_cast<VAnimator&>(image.Object().AddComponent(std::move(a)));
    }
    int Shown(VAnimator& a)
    {
        for (int i = 0; i < 3; ++i)
            if (a.image->SharedSprite() == sprites[i]) return i;
        return -1;
    }
    std::vector<std::shared_ptr<const Sprite>> sprites;
};

} // namespace

TEST_F(FrameAnimators, OnePassThenFadeAndSwitchOff)
{
    VAnimator& a = Animated(1);
    EXPECT_EQ(Shown(a), 0);
    Advance(0.25f);
    EXPECT_EQ(Shown(a), 1);
    Advance(0.25f);
    EXPECT_EQ(Shown(a), 2);
    Advance(0.25f); // the last frame's time is over: it stays while the image fades
    EXPECT_EQ(Shown(a), 2);
    EXPECT_EQ(a.currentLoopCount, 1);
    EXPECT_TRUE(a.Object().ActiveSelf());
    Advance(0.1f);
    EXPECT_GT(a.image->GetColor().a, 0.05f); // fading
    EXPECT_LT(a.image->GetColor().a, 0.95f);
    Advance(0.125f);
    EXPECT_FALSE(a.Object().ActiveSelf());
    EXPECT_EQ(a.image->GetColor().a, 0.0f);

    // Enabled again: frame 0, opaque white.
    a.image->SetColor({ 1, 0, 0, 0 });
    a.Object().SetActive(true);
    EXPECT_EQ(Shown(a), 0);
    EXPECT_EQ(a.image->GetColor(), (Color { 1, 1, 1, 1 }));
    EXPECT_EQ(a.currentLoopCount, 0);
}

TEST_F(FrameAnimators, EndlessLoopAndTheClosingTimerOutlivesARestart)
{
    VAnimator& endless = Animated(0);
    Advance(0.25f * 3 * 4 + 0.125f);
    EXPECT_EQ(Shown(endless), 0);
    EXPECT_EQ(endless.currentLoopCount, 4);
    EXPECT_TRUE(endless.Object().ActiveSelf());
    engine.Destroy(&endless.Object());
    Frame();

    VAnimator& once = Animated(1);
    Advance(0.75f + Step); // the pass ended; the 0.2 s switch-off timer is pending
    once.Object().SetActive(false);
    once.Object().SetActive(true); // restarted within 0.2 s...
    EXPECT_EQ(Shown(once), 0);
    Advance(0.2f);
    EXPECT_FALSE(once.Object().ActiveSelf()); // ...and switched off by the earlier timer
}

TEST_F(FrameAnimators, TimesStopResizeAndEmptyLists)
{
    Random::Seed(5);
    Image& image = Element("Random");
    auto a = std::make_unique<VAnimator>();
    a->frameList = { { sprites[0], 0.5f, 1.0f }, { sprites[1], 0.5f, 1.0f } };
    a->isBadCutSize = true;
    VAnimator& r = static_cast<VAnimator&>(image.Object().AddComponent(std::move(a)));
    EXPECT_EQ(image.Transform()->Size(), (Vec2 { 64, 64 })); // the picture's own size
    Advance(0.5f - Step);
    EXPECT_EQ(r.currentFrame, 0); // never before timeMin
    Advance(0.5f + Step);
    EXPECT_EQ(r.currentFrame, 1); // always by timeMax
    EXPECT_EQ(image.Transform()->Size(), (Vec2 { 48, 48 }));

    r.StopAnima();
    Advance(3);
    EXPECT_EQ(r.currentFrame, 1); // the frame shown stays

    // Two pending timers both advance the frame.
    r.frameList = { { sprites[0], 0.25f, 0.25f }, { sprites[1], 0.25f, 0.25f }, { sprites[2], 0.25f, 0.25f } };
    r.currentFrame = 0;
    r.PlayAnima();
    r.PlayAnima();
    Advance(0.25f);
    EXPECT_EQ(r.currentFrame, 2);

    LogCapture log;
    Image& bare = Element("Empty");
    bare.Object().AddComponent<VAnimator>(); // no frames: the enable fails with an index error
    EXPECT_EQ(log.Errors().size(), 1u);
}
