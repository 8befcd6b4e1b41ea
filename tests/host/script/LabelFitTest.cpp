// The label-fit check behind "expect labels-fit": text outside its rectangle, a word broken
// across lines and button text against its button's sides are found; a caption under a round
// button, a label that fits and a label nobody sees are not.
#include "host/script/SceneQuery.h"
#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

using namespace quill;

namespace {

// One row of the fit table, also built by hand in the last test. MakeLabel turns the geometry and
// text into scene objects, while name and found are read by the table tests alone.
struct LabelCase {
    const char* name;
    const char* text;
    Vec2 labelSize;
    bool wrap;
    Vec2 buttonSize; // zero: the label sits straight on the canvas
    Vec2 labelOffset; // from the button's centre
    const char* found; // part of the problem line; empty: no problem
};

class LabelFit : public ::testing::TestWithParam<LabelCase> {
protected:
    // Device is reached through static calls, so its state outlives the fixture; it is reset here
    // before the screen is set and again in TearDown, so that neighbouring tests do not inherit
    // this screen size.
    void SetUp() override
    {
        Device::Reset();
        Device::SetScreen(1080, 1920, 420); // canvas units are screen pixels
        UiSystem::Install(engine);
        canvas = &engine.CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
    }
    void TearDown() override { Device::Reset(); }

    // Can be called several times in one test: each call adds another label to the same canvas,
    // and the returned reference lets the caller change it before Problems() steps a frame.
    Label& MakeLabel(const LabelCase& c)
    {
        SceneObject* parent = canvas;
        // The width alone decides whether there is a button, so a row with a zero width and some
        // height gets none.
        if (c.buttonSize.x > 0) {
            SceneObject& button = engine.CreateObject("Button", canvas);
            button.AddComponent<RectTransform>().SetSizeDelta(c.buttonSize);
            button.AddComponent<Image>();
            button.AddComponent<Button>();
            parent = &button;
        }
        SceneObject& o = engine.CreateObject("Caption", parent);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetSizeDelta(c.labelSize);
        rt.SetAnchoredPosition(c.labelOffset);
        Label& label = o.AddComponent<Label>();
        label.SetText(c.text);
        label.SetFontSize(40);
        label.SetBold(true);
        label.SetWrap(c.wrap);
        label.SetHorizontalAlign(HorizontalAlign::Center);
        label.SetVerticalAlign(VerticalAlign::Middle);
        return label;
    }
    // Steps one frame before asking, so that changes made since the previous call, such as
    // switching an object on, are part of what is checked.
    std::vector<std::string> Problems()
    {
        engine.Frame(1.0f / 60.0f);
        return SceneQuery::LabelFitProblems(engine, 12);
    }

    Engine engine;
    SceneObject* canvas = nullptr;
};

TEST_P(LabelFit, FindsTextThatDoesNotFitAndOnlyThat)
{
    const LabelCase& c = GetParam();
    MakeLabel(c);
    const std::vector<std::string> problems = Problems();
    if (!*c.found) {
        // The streamed front() is evaluated only when the expectation fails, which means the list
        // has an element; a passing case never touches an empty vector.
        EXPECT_TRUE(problems.empty()) << problems.front();
        return;
    }
    // Fatal, because problems[0] is read next. The exact count also catches one label being
    // reported twice.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.found), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(std::string("\"") + c.text + "\""), std::string::npos) << problems[0];
}

// Offsets decide the button rows. In a button 250 high, a caption 60 high at -70 covers -100 to
// -40, inside the lower edge at -125, so its text is held against the sides. Under a button 100
// high, a caption at -90 covers -120 to -60, wholly below the edge at -50, so its 300 width does
// not matter.
INSTANTIATE_TEST_SUITE_P(Cases, LabelFit,
    ::testing::Values(LabelCase { "Fits", "Play", { 400, 80 }, false, {}, {}, "" },
        LabelCase { "TooWide", "A much longer caption", { 150, 60 }, false, {}, {}, "wide in a rectangle 150 wide" },
        LabelCase {
            "TooHigh", "one two three four five six", { 200, 50 }, true, {}, {}, "high in a rectangle 50 high" },
        LabelCase { "WordBroken", "Копировать текст", { 160, 240 }, true, {}, {}, "a word broken" },
        LabelCase { "AgainstTheButtonSide", "Косточка", { 240, 60 }, false, { 230, 250 }, { 0, -70 }, "from the edge" },
        LabelCase { "RoomOnTheButton", "Bone", { 240, 60 }, false, { 230, 250 }, { 0, -70 }, "" },
        LabelCase { "CaptionUnderARoundButton", "More games", { 300, 60 }, false, { 100, 100 }, { 0, -90 }, "" }),
    [](const ::testing::TestParamInfo<LabelCase>& p) { return std::string(p.param.name); });

// TEST_F on a parameterized fixture runs once with no parameter, so GetParam() must not be called
// here.
TEST_F(LabelFit, LabelsNobodySeesAreNotChecked)
{
    const LabelCase tooWide { "", "A much longer caption", { 150, 60 }, false, {}, {}, "" };
    Label& off = MakeLabel(tooWide);
    off.Object().SetActive(false);
    Label& faded = MakeLabel(tooWide);
    faded.Object().AddComponent<FadeGroup>().SetAlpha(0);
    Label& empty = MakeLabel(tooWide);
    empty.SetText("");
    EXPECT_TRUE(Problems().empty());
    // The control step: the same label now counts, which shows that being switched off hid it
    // before and not its size. The faded and empty labels still add nothing, hence exactly one.
    off.Object().SetActive(true);
    EXPECT_EQ(Problems().size(), 1u);
}

} // namespace
