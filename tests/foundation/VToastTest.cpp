// Toast messages: the fade timeline, replacement by a newer message, disabled toasts.
#include "foundation/VToast.h"

#include "WidgetWorld.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Label.h"

using namespace quill;
using quilltest::WidgetWorld;

namespace {

class Toasts : public WidgetWorld {
protected:
    VToast& MakeToast(const std::string& name)
    {
        Image& panel = Element(name, {}, { 600, 150 });
        panel.Object().AddComponent<FadeGroup>();
        SceneObject& text = engine.CreateObject("Text", &panel.Object());
        text.AddComponent<RectTransform>();
        text.AddComponent<Label>();
        return panel.Object().AddComponent<VToast>();
    }
    static float Alpha(VToast& t) { return t.fadeGroup->Alpha(); }
};

} // namespace

TEST_F(Toasts, FadesInHoldsAndFadesOut)
{
    VToast& toast = MakeToast("Toast");
    ASSERT_TRUE(toast.fadeGroup);
    ASSERT_TRUE(toast.uiText);
    EXPECT_EQ(Alpha(toast), 0.0f);
    VToast::showEvent.OnNext("Saved");
    EXPECT_EQ(toast.uiText->Text(), "Saved");
    Advance(0.1f);
    EXPECT_GT(Alpha(toast), 0.3f);
    EXPECT_LT(Alpha(toast), 1.0f);
    Advance(0.125f);
    EXPECT_EQ(Alpha(toast), 1.0f);
    Advance(0.75f); // 0.975 s
    EXPECT_EQ(Alpha(toast), 1.0f);
    Advance(0.125f); // 1.1 s: fading out
    EXPECT_LT(Alpha(toast), 1.0f);
    EXPECT_GT(Alpha(toast), 0.0f);
    Advance(0.125f);
    EXPECT_EQ(Alpha(toast), 0.0f);
}

TEST_F(Toasts, ANewerMessageRestartsTheHoldTime)
{
    VToast& toast = MakeToast("Toast");
    VToast::showEvent.OnNext("first");
    Advance(0.5f);
    VToast::showEvent.OnNext("second");
    EXPECT_EQ(toast.uiText->Text(), "second"); // at once
    Advance(0.75f); // 1.25 s: the first message would have faded out by now
    EXPECT_EQ(Alpha(toast), 1.0f);
    Advance(0.5f); // 1.75 s: 1.25 s after the second, so its fade-out is done
    EXPECT_EQ(Alpha(toast), 0.0f);
}

TEST_F(Toasts, DisabledToastsMissMessagesAndTwoToastsBothShow)
{
    VToast& a = MakeToast("A");
    VToast& b = MakeToast("B");
    VToast::showEvent.OnNext("both");
    EXPECT_EQ(a.uiText->Text(), "both");
    EXPECT_EQ(b.uiText->Text(), "both");
    Advance(0.5f);

    b.SetEnabled(false); // visible now; its fade-out is cancelled
    Advance(1.0f);
    EXPECT_EQ(Alpha(b), 1.0f);
    EXPECT_EQ(Alpha(a), 0.0f);
    VToast::showEvent.OnNext("lost for b");
    EXPECT_EQ(b.uiText->Text(), "both");
    b.SetEnabled(true); // the next enable starts from alpha 0, with nothing to show
    EXPECT_EQ(Alpha(b), 0.0f);
    Advance(0.5f);
    EXPECT_EQ(Alpha(b), 0.0f);
    EXPECT_EQ(b.uiText->Text(), "both");
}

TEST_F(Toasts, AFadeInCutShortByADisableDoesNotLeaveTheToastShowing)
{
    VToast& toast = MakeToast("Toast");
    VToast::showEvent.OnNext("brief");
    Advance(0.0625f); // fading in
    toast.SetEnabled(false);
    toast.SetEnabled(true);
    EXPECT_EQ(Alpha(toast), 0.0f);
    Advance(2.0f); // the old fade-in must not bring it back with no fade-out to follow
    EXPECT_EQ(Alpha(toast), 0.0f);
}
