// Label components: geometry rebuilt only when something changed, companions told each time,
// links under screen points of a scaled canvas.
#include "UiFixture.h"
#include "platform/ui/LabelCompanion.h"
#include "platform/ui/RichLabel.h"

using namespace quill;
using quilltest::UiWorld;

namespace {

// Sits on the label's object and records each rebuild it is told of. It reads the vertex count
// inside the callback, so the label must already count as up to date there, or that read would
// start another rebuild.
class Counter : public Component, public LabelCompanion {
public:
    int rebuilds = 0;
    // No real count is -1, so a label that never called stays distinct from an empty one.
    int vertices = -1;
    void OnLabelRebuilt(const Label& label) override
    {
        ++rebuilds;
        vertices = label.VertexCount();
    }
};

} // namespace

TEST_F(UiWorld, LabelRebuildsWhenItsInputsChangeAndTellsCompanions)
{
    RectTransform& rt = MakeRect("Text", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 600, 200 });
    auto& label = rt.Object().AddComponent<Label>();
    auto& counter = rt.Object().AddComponent<Counter>();
    label.SetText("<b>Hello</b>");
    Frame();
    EXPECT_EQ(counter.rebuilds, 1);
    // Twelve characters, 3 + 5 + 4, with four vertices each: the tags keep their places in the
    // vertex count although only five glyphs are drawn.
    EXPECT_EQ(counter.vertices, 12 * 4);
    Frame();
    Frame();
    EXPECT_EQ(counter.rebuilds, 1); // nothing changed
    label.SetFontSize(50);
    EXPECT_EQ(label.VertexCount(), 48); // reading rebuilds at once
    // The second rebuild came from reading the count, without a frame in between.
    EXPECT_EQ(counter.rebuilds, 2);
    rt.SetSizeDelta({ 300, 200 });
    Frame();
    EXPECT_EQ(counter.rebuilds, 3);

    const auto glyphs = label.ScreenGlyphs();
    EXPECT_EQ(glyphs.size(), 5u); // H e l l o
    EXPECT_EQ(glyphs[0].face, FontFace::Bold);
    EXPECT_EQ(label.GlyphPixelSize(), 25); // 50 units on a half-scale canvas
    for (const auto& g : glyphs) {
        // The 300-unit width is 150 pixels here, 75 either side of the centre at 270, with one
        // pixel of slack.
        EXPECT_GE(g.corners[0].x, 270 - 75 - 1);
        EXPECT_LE(g.corners[2].x, 270 + 75 + 1);
    }
}

TEST_F(UiWorld, RichLabelFindsTheLinkUnderAScreenPoint)
{
    RectTransform& rt = MakeRect("Policy", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 800, 300 });
    auto& label = rt.Object().AddComponent<RichLabel>();
    label.SetText("Please read the <link=https://example.org/policy><#0099ff>privacy policy</color></link>.");
    ASSERT_EQ(label.Links().size(), 1u);
    ASSERT_EQ(label.Links()[0].boxes.size(), 1u);
    // Link boxes are in the label's local units while LinkAt takes screen pixels, hence the
    // conversions.
    const Rect box = label.Links()[0].boxes[0];
    const Vec2 inside = rt.LocalToScreen(box.Center());
    EXPECT_EQ(label.LinkAt(inside), "https://example.org/policy");
    // 30 units left of the box is still on the same line of text, but before the link.
    EXPECT_EQ(label.LinkAt(rt.LocalToScreen({ box.x - 30, box.Center().y })), std::nullopt);
    EXPECT_EQ(label.LinkAt({ -100, -100 }), std::nullopt);

    // A plain label shows the same markup as text.
    auto& plain
        = MakeRect("Plain", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 800, 300 }).Object().AddComponent<Label>();
    plain.SetText("<link=x>y</link>");
    // All 16 characters are drawn: 8 for the opening tag, 1 for the letter and 7 for the closing
    // tag.
    EXPECT_EQ(plain.ScreenGlyphs().size(), 16u);
}
