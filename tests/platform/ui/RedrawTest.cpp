// The screen's change flag: each kind of change that reaches the pixels raises it where it
// happens, setting what is already there does not, and a frame of a still scene (the layout pass
// runs every frame) leaves it down.
#include "platform/scene/Redraw.h"

#include "UiFixture.h"
#include "platform/device/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"

#include <SDL.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace quill;

namespace {

// A canvas holding a group with a picture, a label, a line and a button, and a second panel.
class ChangeScene : public quilltest::UiWorld {
public:
    // Builds the starting state that the table rows are written against. Rows expecting no change
    // repeat the exact values given here, so changing the picture's place, the caption's text or
    // the line's points means changing those rows too.
    void SetUp() override
    {
        UiWorld::SetUp();
        group = &MakeRect("Group", { 0, 0 }, { 1, 1 }, {}, {}).Object();
        fade = &group->AddComponent<FadeGroup>();
        // The texture is held by the fixture as well as by the sprite, so a row can change a pixel
        // behind the picture's back. SDL clears a new surface to zero, which makes the opaque red
        // texel written later a real change.
        texture
            = Texture::FromSurface(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32), "dot", true);
        // Picture is the first child of Group, ahead of the caption, line and pad. Moving it to
        // last place therefore changes the drawing order.
        picture = &ImageAt("Picture", { 0, 200 }, { 100, 100 }, group);
        picture->SetSprite(Sprite::Create(texture, { 0, 0, 4, 4 }));
        caption = &MakeRect("Caption", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 600, 100 }, { 0.5f, 0.5f }, group)
                       .Object()
                       .AddComponent<Label>();
        caption->SetText("Hello");
        line = &MakeRect("Line", { 0.5f, 0.5f }, { 0.5f, 0.5f }, {}, {}, { 0.5f, 0.5f }, group)
                    .Object()
                    .AddComponent<LineRenderer>();
        line->SetPositions({ { 0, 0, 0 }, { 50, 50, 0 } });
        // The pad covers x from -100 to 100 and y from -350 to -250 around the canvas centre. The
        // two press rows and the resize test rely on that area.
        pad = &ImageAt("Pad", { 0, -300 }, { 200, 100 }, group).Object().AddComponent<Button>();
        // Made after Group, so it is already the last sibling, and asking for that place again
        // must change nothing.
        other = &MakeRect("Other", { 0, 0 }, { 1, 1 }, {}, {}).Object();
        // Two frames let the first layout and the button's first tint finish. Otherwise their
        // changes would be counted against the row under test.
        Frame();
        Frame();
    }
    // Only queues the press. It reaches the widgets in the next Frame(), so a press row raises the
    // flag there and not inside its act.
    void Press(Vec2 at) { Pointer(PointerEventKind::Down, at); }
    // The table's functions stand outside the class, so they reach the engine and the canvas
    // through these public accessors.
    Engine& World() { return engine; }
    Canvas& TheCanvas() { return *canvas; }

    SceneObject* group = nullptr;
    FadeGroup* fade = nullptr;
    std::shared_ptr<Texture> texture;
    Image* picture = nullptr;
    Label* caption = nullptr;
    LineRenderer* line = nullptr;
    SceneObject* other = nullptr;
    Button* pad = nullptr;
};

// One row of the table: what is done to the scene, and whether the redraw version must differ once
// the next frame has run. The text in `what` also becomes the test's name.
struct DrawnChange {
    const char* what;
    std::function<void(ChangeScene&)> act; // done between two frames
    bool marks;
};

// Adds the table row as a parameter to the scene. Each row runs on a freshly built fixture, so a
// row may destroy or disable objects without affecting the others.
class RedrawChanges : public ChangeScene, public ::testing::WithParamInterface<DrawnChange> { };

// Dereferences without a check, so it may only be given a component whose object has a
// RectTransform.
RectTransform& RectOfWidget(Component& c) { return *RectTransform::Of(c.Object()); }

// Writes a small scene with something to draw, a canvas and an image on one object, and returns
// its path for the loading row.
std::filesystem::path SceneFileWithOneImage()
{
    // The process id keeps test processes running side by side from writing over each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() / ("quill_redraw_" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller opens the path.
    std::ofstream(file)
        << R"({ "objects": [ { "name": "Loaded", "components": [ { "type": "Canvas" }, { "type": "Image" } ] } ] })";
    return file;
}

// A row that must raise the flag needs a value different from the one SetUp left, and a row that
// must not needs the same value or an act without visible effect. A new drawn property wants a row
// of the first kind, and a setter that skips equal values one of the second.
const DrawnChange DrawnChanges[] = {
    // Objects
    { "an object switched off", [](ChangeScene& s) { s.group->SetActive(false); }, true },
    { "an object moved",
        [](ChangeScene& s) {
            s.picture->Object().SetLocalPosition({ 1, 2, 0 });
        },
        true },
    { "an object turned",
        [](ChangeScene& s) {
            s.picture->Object().SetLocalRotation({ 0, 0, 5 });
        },
        true },
    { "an object scaled",
        [](ChangeScene& s) {
            s.picture->Object().SetLocalScale({ 2, 2, 1 });
        },
        true },
    { "an object put under another", [](ChangeScene& s) { s.picture->Object().SetParent(s.other); }, true },
    { "siblings reordered", [](ChangeScene& s) { s.picture->Object().SetAsLastSibling(); }, true },
    { "an object created", [](ChangeScene& s) { s.World().CreateObject("New", s.group); }, true },
    { "an object copied", [](ChangeScene& s) { s.World().Instantiate(s.picture->Object(), s.group); }, true },
    { "an object destroyed", [](ChangeScene& s) { s.World().Destroy(&s.picture->Object()); }, true },
    { "a scene loaded", [](ChangeScene& s) { ASSERT_TRUE(s.World().LoadSceneFile(SceneFileWithOneImage())); }, true },
    // Components
    { "a widget disabled", [](ChangeScene& s) { s.picture->SetEnabled(false); }, true },
    { "a widget added", [](ChangeScene& s) { s.other->AddComponent<Image>(); }, true },
    { "a widget destroyed", [](ChangeScene& s) { s.World().Destroy(s.picture); }, true },
    // Pictures
    { "a colour",
        [](ChangeScene& s) {
            s.picture->SetColor({ 1, 0, 0, 1 });
        },
        true },
    { "a sprite", [](ChangeScene& s) { s.picture->SetSprite(nullptr); }, true },
    { "an image type", [](ChangeScene& s) { s.picture->SetImageType(ImageType::Filled); }, true },
    { "a fill amount", [](ChangeScene& s) { s.picture->SetFillAmount(0.5f); }, true },
    { "a fill method", [](ChangeScene& s) { s.picture->SetFillMethod(FillMethod::Vertical); }, true },
    { "a fill origin", [](ChangeScene& s) { s.picture->SetFillOrigin(2); }, true },
    { "a fill direction", [](ChangeScene& s) { s.picture->SetFillClockwise(false); }, true },
    { "a picture's pixels", [](ChangeScene& s) { s.texture->SetTexel(1, 1, 255, 0, 0, 255); }, true },
    // Texts
    { "a text", [](ChangeScene& s) { s.caption->SetText("Bye"); }, true },
    { "a font size", [](ChangeScene& s) { s.caption->SetFontSize(50); }, true },
    { "an alignment", [](ChangeScene& s) { s.caption->SetHorizontalAlign(HorizontalAlign::Right); }, true },
    { "a vertical alignment", [](ChangeScene& s) { s.caption->SetVerticalAlign(VerticalAlign::Bottom); }, true },
    { "wrapping", [](ChangeScene& s) { s.caption->SetWrap(false); }, true },
    { "a line spacing", [](ChangeScene& s) { s.caption->SetLineSpacing(2); }, true },
    { "bold", [](ChangeScene& s) { s.caption->SetBold(true); }, true },
    { "italic", [](ChangeScene& s) { s.caption->SetItalic(true); }, true },
    // Lines, fades, canvases, rectangles
    { "a line's point",
        [](ChangeScene& s) {
            // Index 1 is the last of the two points; it goes from (50, 50, 0) to (60, 50, 0), so a
            // change in one coordinate is enough.
            s.line->SetPosition(1, { 60, 50, 0 });
        },
        true },
    { "a line's length", [](ChangeScene& s) { s.line->SetPositionCount(3); }, true },
    { "a line's width", [](ChangeScene& s) { s.line->SetWidth(9); }, true },
    { "a line's colour",
        [](ChangeScene& s) {
            s.line->SetColor({ 0, 1, 0, 1 });
        },
        true },
    { "a line's order", [](ChangeScene& s) { s.line->SetSortingOrder(4); }, true },
    { "a line in world space", [](ChangeScene& s) { s.line->SetUseWorldSpace(true); }, true },
    { "a fade", [](ChangeScene& s) { s.fade->SetAlpha(0.5f); }, true },
    { "a canvas order", [](ChangeScene& s) { s.TheCanvas().SetSortingOrder(3); }, true },
    { "a canvas layout size",
        [](ChangeScene& s) {
            s.TheCanvas().SetReferenceResolution({ 720, 1280 });
        },
        true },
    { "a rectangle moved",
        [](ChangeScene& s) {
            RectOfWidget(*s.picture).SetAnchoredPosition({ 10, 10 });
        },
        true },
    { "a rectangle resized",
        [](ChangeScene& s) {
            // Only the width differs from SetUp, 120 against 100.
            RectOfWidget(*s.picture).SetSizeDelta({ 120, 100 });
        },
        true },
    { "the screen resized", [](ChangeScene&) { Device::SetScreen(1080, 1920, 420); }, true },
    { "a button pressed",
        [](ChangeScene& s) {
            // Hits the centre of the pad. The visible change is the button's pressed tint, not the
            // press itself.
            s.Press({ 0, -300 });
        },
        true },
    // Nothing new
    { "nothing", [](ChangeScene&) {}, false },
    { "the same colour", [](ChangeScene& s) { s.picture->SetColor(s.picture->GetColor()); }, false },
    { "the same text", [](ChangeScene& s) { s.caption->SetText("Hello"); }, false },
    { "the same place",
        [](ChangeScene& s) {
            // The position SetUp gave the picture, set again.
            RectOfWidget(*s.picture).SetAnchoredPosition({ 0, 200 });
        },
        false },
    { "switched on again", [](ChangeScene& s) { s.group->SetActive(true); }, false },
    { "the last sibling made last", [](ChangeScene& s) { s.other->SetAsLastSibling(); }, false },
    { "the same fade", [](ChangeScene& s) { s.fade->SetAlpha(1); }, false },
    { "a fill that is not a number", [](ChangeScene& s) { s.picture->SetFillAmount(std::nanf("")); }, false },
    { "the same points",
        [](ChangeScene& s) {
            // A new list with equal contents: the points have to be compared by value for the flag
            // to stay down.
            s.line->SetPositions({ { 0, 0, 0 }, { 50, 50, 0 } });
        },
        false },
    { "a press beside every widget",
        [](ChangeScene& s) {
            // Far outside the picture, the caption and the pad. Group and Other span the canvas
            // but carry no graphic, so they offer nothing to hit.
            s.Press({ 500, 900 });
        },
        false },
};

// Checks two things for every row: that the version moves exactly when the row says so, and that
// it then comes to rest.
TEST_P(RedrawChanges, RaiseTheFlagOnlyWhenTheyChangeWhatIsDrawn)
{
    const DrawnChange& c = GetParam();
    // Read after SetUp's frames, so the difference measured below comes from the act and the one
    // frame after it.
    const std::uint64_t before = Redraw::Version();
    c.act(*this);
    Frame(); // the layout pass and the button tints follow the change
    // Compares for difference only. One act may raise the version several times, and the count
    // does not matter.
    EXPECT_EQ(Redraw::Version() != before, c.marks) << c.what;
    // The frames after it settle: nothing sets a new value again and again.
    Frame();
    // Taken after a second frame, which leaves room for a late follow-up to the change. A layout
    // pass or tint that wrote a new value every frame would show in the next two.
    const std::uint64_t settled = Redraw::Version();
    Frame();
    Frame();
    EXPECT_EQ(Redraw::Version(), settled) << c.what;
}

// Googletest accepts only letters, digits and underscores in these names and needs them unique, so
// the description is stripped of the rest: "a line's point" becomes "alinespoint". Two
// descriptions differing only in spaces or punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Table, RedrawChanges, ::testing::ValuesIn(DrawnChanges), [](const auto& row) {
    std::string name;
    // The cast matters because isalnum is undefined for negative char values.
    for (const char* p = row.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

} // namespace

// The layout before pointer input is skipped in a still frame, but not when the screen changed
// size since: a press right after a resize lands on the widget where it now is.
TEST_F(ChangeScene, AScreenResizedBetweenFramesIsLaidOutBeforeThePointerArrives)
{
    // No frame runs between the resize and the press, so the layout left by SetUp still belongs to
    // the former screen size.
    Device::SetScreen(1080, 1920, 420); // scale 1: the pad's centre is 300 pixels below the middle
    // 540 and 960 are half of 1080 and 1920, and y grows upwards, so the press is at (540, 660).
    // At scale 1 the pad covers x 440 to 640 and y 610 to 710 there.
    Input::QueuePointer(PointerEventKind::Down, PointerDispatcher::ToInput({ 540, 960 - 300 }));
    Frame();
    // Holds only if the layout for the new size ran before the press was matched to a widget
    // within that single frame.
    EXPECT_TRUE(pad->IsPressed());
}
