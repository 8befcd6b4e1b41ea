// The screen's change flag: each kind of change that reaches the pixels raises it where it
// happens, setting what is already there does not, and a frame of a still scene (the layout pass
// runs every frame) leaves it down.
#include "platform/scene/Redraw.h"

#include "UiFixture.h"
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
class Scene : public quilltest::UiWorld {
public:
    void SetUp() override
    {
        UiWorld::SetUp();
        group = &MakeRect("Group", { 0, 0 }, { 1, 1 }, {}, {}).Object();
        fade = &group->AddComponent<FadeGroup>();
        texture
            = Texture::FromSurface(SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32), "dot", true);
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
        ImageAt("Pad", { 0, -300 }, { 200, 100 }, group).Object().AddComponent<Button>();
        other = &MakeRect("Other", { 0, 0 }, { 1, 1 }, {}, {}).Object();
        Frame();
        Frame();
    }
    void Press(Vec2 at) { Pointer(PointerEventKind::Down, at); }
    Engine& World() { return engine; }
    Canvas& TheCanvas() { return *canvas; }

    SceneObject* group = nullptr;
    FadeGroup* fade = nullptr;
    std::shared_ptr<Texture> texture;
    Image* picture = nullptr;
    Label* caption = nullptr;
    LineRenderer* line = nullptr;
    SceneObject* other = nullptr;
};

struct Change {
    const char* what;
    std::function<void(Scene&)> act; // done between two frames
    bool marks;
};

class RedrawChanges : public Scene, public ::testing::WithParamInterface<Change> { };

RectTransform& RectOf(Component& c) { return *RectTransform::Of(c.Object()); }

std::filesystem::path SceneFileWithOneImage()
{
    const auto file = std::filesystem::temp_directory_path() / ("quill_redraw_" + std::to_string(::getpid()) + ".json");
    std::ofstream(file)
        << R"({ "objects": [ { "name": "Loaded", "components": [ { "type": "Canvas" }, { "type": "Image" } ] } ] })";
    return file;
}

const Change Changes[] = {
    // Objects
    { "an object switched off", [](Scene& s) { s.group->SetActive(false); }, true },
    { "an object moved",
        [](Scene& s) {
            s.picture->Object().SetLocalPosition({ 1, 2, 0 });
        },
        true },
    { "an object turned",
        [](Scene& s) {
            s.picture->Object().SetLocalRotation({ 0, 0, 5 });
        },
        true },
    { "an object scaled",
        [](Scene& s) {
            s.picture->Object().SetLocalScale({ 2, 2, 1 });
        },
        true },
    { "an object put under another", [](Scene& s) { s.picture->Object().SetParent(s.other); }, true },
    { "siblings reordered", [](Scene& s) { s.picture->Object().SetAsLastSibling(); }, true },
    { "an object created", [](Scene& s) { s.World().CreateObject("New", s.group); }, true },
    { "an object copied", [](Scene& s) { s.World().Instantiate(s.picture->Object(), s.group); }, true },
    { "an object destroyed", [](Scene& s) { s.World().Destroy(&s.picture->Object()); }, true },
    { "a scene loaded", [](Scene& s) { ASSERT_TRUE(s.World().LoadSceneFile(SceneFileWithOneImage())); }, true },
    // Components
    { "a widget disabled", [](Scene& s) { s.picture->SetEnabled(false); }, true },
    { "a widget added", [](Scene& s) { s.other->AddComponent<Image>(); }, true },
    { "a widget destroyed", [](Scene& s) { s.World().Destroy(s.picture); }, true },
    // Pictures
    { "a colour",
        [](Scene& s) {
            s.picture->SetColor({ 1, 0, 0, 1 });
        },
        true },
    { "a sprite", [](Scene& s) { s.picture->SetSprite(nullptr); }, true },
    { "an image type", [](Scene& s) { s.picture->SetImageType(ImageType::Filled); }, true },
    { "a fill amount", [](Scene& s) { s.picture->SetFillAmount(0.5f); }, true },
    { "a fill method", [](Scene& s) { s.picture->SetFillMethod(FillMethod::Vertical); }, true },
    { "a fill origin", [](Scene& s) { s.picture->SetFillOrigin(2); }, true },
    { "a fill direction", [](Scene& s) { s.picture->SetFillClockwise(false); }, true },
    { "a picture's pixels", [](Scene& s) { s.texture->SetTexel(1, 1, 255, 0, 0, 255); }, true },
    // Texts
    { "a text", [](Scene& s) { s.caption->SetText("Bye"); }, true },
    { "a font size", [](Scene& s) { s.caption->SetFontSize(50); }, true },
    { "an alignment", [](Scene& s) { s.caption->SetHorizontalAlign(HorizontalAlign::Right); }, true },
    { "a vertical alignment", [](Scene& s) { s.caption->SetVerticalAlign(VerticalAlign::Bottom); }, true },
    { "wrapping", [](Scene& s) { s.caption->SetWrap(false); }, true },
    { "a line spacing", [](Scene& s) { s.caption->SetLineSpacing(2); }, true },
    { "bold", [](Scene& s) { s.caption->SetBold(true); }, true },
    { "italic", [](Scene& s) { s.caption->SetItalic(true); }, true },
    // Lines, fades, canvases, rectangles
    { "a line's point",
        [](Scene& s) {
            s.line->SetPosition(1, { 60, 50, 0 });
        },
        true },
    { "a line's length", [](Scene& s) { s.line->SetPositionCount(3); }, true },
    { "a line's width", [](Scene& s) { s.line->SetWidth(9); }, true },
    { "a line's colour",
        [](Scene& s) {
            s.line->SetColor({ 0, 1, 0, 1 });
        },
        true },
    { "a line's order", [](Scene& s) { s.line->SetSortingOrder(4); }, true },
    { "a line in world space", [](Scene& s) { s.line->SetUseWorldSpace(true); }, true },
    { "a fade", [](Scene& s) { s.fade->SetAlpha(0.5f); }, true },
    { "a canvas order", [](Scene& s) { s.TheCanvas().SetSortingOrder(3); }, true },
    { "a canvas layout size",
        [](Scene& s) {
            s.TheCanvas().SetReferenceResolution({ 720, 1280 });
        },
        true },
    { "a rectangle moved",
        [](Scene& s) {
            RectOf(*s.picture).SetAnchoredPosition({ 10, 10 });
        },
        true },
    { "a rectangle resized",
        [](Scene& s) {
            RectOf(*s.picture).SetSizeDelta({ 120, 100 });
        },
        true },
    { "the screen resized", [](Scene&) { Device::SetScreen(1080, 1920, 420); }, true },
    { "a button pressed",
        [](Scene& s) {
            s.Press({ 0, -300 });
        },
        true },
    // Nothing new
    { "nothing", [](Scene&) {}, false },
    { "the same colour", [](Scene& s) { s.picture->SetColor(s.picture->GetColor()); }, false },
    { "the same text", [](Scene& s) { s.caption->SetText("Hello"); }, false },
    { "the same place",
        [](Scene& s) {
            RectOf(*s.picture).SetAnchoredPosition({ 0, 200 });
        },
        false },
    { "switched on again", [](Scene& s) { s.group->SetActive(true); }, false },
    { "the last sibling made last", [](Scene& s) { s.other->SetAsLastSibling(); }, false },
    { "the same fade", [](Scene& s) { s.fade->SetAlpha(1); }, false },
    { "a fill that is not a number", [](Scene& s) { s.picture->SetFillAmount(std::nanf("")); }, false },
    { "the same points",
        [](Scene& s) {
            s.line->SetPositions({ { 0, 0, 0 }, { 50, 50, 0 } });
        },
        false },
    { "a press beside every widget",
        [](Scene& s) {
            s.Press({ 500, 900 });
        },
        false },
};

TEST_P(RedrawChanges, RaiseTheFlagOnlyWhenTheyChangeWhatIsDrawn)
{
    const Change& c = GetParam();
    const std::uint64_t before = Redraw::Version();
    c.act(*this);
    Frame(); // the layout pass and the button tints follow the change
    EXPECT_EQ(Redraw::Version() != before, c.marks) << c.what;
    // The frames after it settle: nothing sets a new value again and again.
    Frame();
    const std::uint64_t settled = Redraw::Version();
    Frame();
    Frame();
    EXPECT_EQ(Redraw::Version(), settled) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Table, RedrawChanges, ::testing::ValuesIn(Changes), [](const auto& row) {
    std::string name;
    for (const char* p = row.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

} // namespace
