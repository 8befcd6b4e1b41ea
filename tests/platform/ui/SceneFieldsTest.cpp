// Widgets configured from scene files: every registered field reaches the component, and a bad
// picture reference fails the load naming the file, line and field.
#include "UiFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/Slider.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>

using namespace quill;

namespace {

// Starts from an empty engine rather than the UI fixture, because here the canvas and every widget
// have to come from the scene text.
class SceneFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Device state is static and shared by the tests of one process. The panel size checked
        // later depends on the screen, so a size set by an earlier test must not linger.
        Device::Reset();
        // The scenes name pictures by relative paths such as "images/panel", which are looked up
        // under this root.
        Resources::SetRoot(QUILL_SOURCE_ASSETS);
    }
    // Goes through a real file, since the error text must name it. The file name is fixed, so a
    // second call in one test overwrites the first scene, and the checks look for that name.
    LoadResult Load(const std::string& text)
    {
        const auto file = dir / "widgets.json";
        // The temporary stream closes at the end of the statement, so the text is complete on disk
        // when the engine reads it.
        std::ofstream(file) << text;
        return engine.LoadSceneFile(file);
    }
    Engine engine;
    // Must stay declared before `dir`, which is initialised from it; members are built in
    // declaration order.
    quilltest::TempFolder folder { "quill-ui-scene" };
    std::filesystem::path dir = folder.Path();
};

// Shows the forms a field may take: a sprite as a bare path or as an object with a border, a
// colour as hex text or as a list of numbers, a point with two or three numbers. References to
// other objects are written as full paths from the root.
const char* Scene = R"({ "objects": [ { "name": "Canvas", "components": [
    { "type": "RectTransform" }, { "type": "Canvas", "matchWidthOrHeight": 1, "sortingOrder": 2 } ],
  "children": [
    { "name": "Panel", "components": [
        { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-100, -100], "pivot": [0.5, 0.5] },
        { "type": "FadeGroup", "alpha": 0.5, "blocksInput": false },
        { "type": "Image", "sprite": { "texture": "images/panel", "border": [28, 28, 28, 28] }, "imageType": "Sliced",
          "color": "#FF000080", "acceptsInput": false } ],
      "children": [
        { "name": "Ring", "components": [ { "type": "RectTransform", "anchoredPosition": [10, 20], "sizeDelta": [128, 128] },
            { "type": "Image", "sprite": "images/ring", "imageType": "Filled", "fillMethod": "Radial360", "fillOrigin": 2,
              "fillAmount": 0.25, "fillClockwise": false } ] },
        { "name": "Play", "components": [ { "type": "RectTransform" }, { "type": "Image" },
            { "type": "Button", "interactable": false, "pressedColor": [0.5, 0.5, 0.5], "targetGraphic": "Canvas/Panel/Play" } ] },
        { "name": "Text", "components": [ { "type": "RectTransform" },
            { "type": "RichLabel", "text": "<b>Hi</b> <link=a>there</link>", "fontSize": 40, "horizontalAlign": "Center",
              "verticalAlign": "Middle", "wrap": false, "lineSpacing": 1.5, "italic": true } ] },
        { "name": "Volume", "components": [ { "type": "RectTransform" },
            { "type": "Slider", "minValue": 1, "maxValue": 5, "value": 3, "wholeNumbers": true, "direction": "BottomToTop",
              "fillRect": "Canvas/Panel/Ring" } ] },
        { "name": "Graph", "components": [
            { "type": "LineRenderer", "points": [[0, 0], [10, 5, 1]], "width": 6, "color": "#00FF00", "sortingOrder": 5, "useWorldSpace": true } ] }
      ] } ] } ] })";

} // namespace

TEST_F(SceneFields, EveryWidgetFieldComesFromTheFile)
{
    const LoadResult r = Load(Scene);
    ASSERT_TRUE(r.ok) << r.error;
    SceneObject* panel = engine.Find("Canvas/Panel");
    // Stops the test here if the panel is absent, as the lines below dereference it.
    ASSERT_TRUE(panel);
    auto* canvas = engine.Find("Canvas")->GetComponent<Canvas>();
    EXPECT_EQ(canvas->MatchWidthOrHeight(), 1);
    EXPECT_EQ(canvas->SortingOrder(), 2);
    // The panel is anchored to the canvas edges, so its size is the canvas size plus sizeDelta:
    // 1080 - 100 = 980 and 1920 - 100 = 1820. No frame has run yet, so the size must be right
    // straight after loading.
    EXPECT_EQ(RectTransform::Of(*panel)->Size(), (Vec2 { 980, 1820 }));
    EXPECT_FLOAT_EQ(panel->GetComponent<FadeGroup>()->Alpha(), 0.5f);
    EXPECT_FALSE(panel->GetComponent<FadeGroup>()->blocksInput);
    auto* panelImage = panel->GetComponent<Image>();
    EXPECT_EQ(panelImage->GetImageType(), ImageType::Sliced);
    EXPECT_EQ(panelImage->SharedSprite()->Border(), (SpriteBorder { 28, 28, 28, 28 }));
    // The last two hex digits of "#FF000080" are the alpha: 0x80 is 128, about 0.502 of 255.
    EXPECT_NEAR(panelImage->GetColor().a, 128 / 255.0f, 1e-6);
    EXPECT_FALSE(panelImage->acceptsInput);

    auto* ring = engine.Find("Canvas/Panel/Ring")->GetComponent<Image>();
    // With only a path given, the sprite covers the whole picture.
    EXPECT_EQ(ring->SharedSprite()->Size(), (Vec2 { 128, 128 }));
    EXPECT_EQ(ring->GetFillMethod(), FillMethod::Radial360);
    EXPECT_EQ(ring->FillOrigin(), 2);
    EXPECT_FLOAT_EQ(ring->FillAmount(), 0.25f);
    EXPECT_FALSE(ring->FillClockwise());

    auto* button = engine.Find("Canvas/Panel/Play")->GetComponent<Button>();
    EXPECT_FALSE(button->interactable);
    // The file lists three numbers, so alpha has to come out as 1.
    EXPECT_EQ(button->pressedColor, (Color { 0.5f, 0.5f, 0.5f, 1 }));
    // The file names an object, and the button ends up with the Image on it.
    EXPECT_EQ(button->Target(), engine.Find("Canvas/Panel/Play")->GetComponent<Image>());

    auto* text = engine.Find("Canvas/Panel/Text")->GetComponent<RichLabel>();
    EXPECT_EQ(text->Text(), "<b>Hi</b> <link=a>there</link>");
    EXPECT_EQ(text->GetHorizontalAlign(), HorizontalAlign::Center);
    EXPECT_EQ(text->GetVerticalAlign(), VerticalAlign::Middle);
    EXPECT_FALSE(text->Wrap());
    EXPECT_TRUE(text->Italic());
    // The link is found in the text as part of loading, again without a frame.
    EXPECT_EQ(text->Links().size(), 1u);

    auto* slider = engine.Find("Canvas/Panel/Volume")->GetComponent<Slider>();
    // 3 is whole and lies within 1 to 5, so neither the range nor the rounding alters it.
    EXPECT_FLOAT_EQ(slider->Value(), 3);
    EXPECT_EQ(slider->direction, SliderDirection::BottomToTop);
    // The path names the Ring object, while the handle holds that object's RectTransform.
    EXPECT_EQ(slider->fillRect.Get(), RectTransform::Of(*engine.Find("Canvas/Panel/Ring")));

    auto* line = engine.Find("Canvas/Panel/Graph")->GetComponent<LineRenderer>();
    EXPECT_EQ(line->PositionCount(), 2);
    EXPECT_EQ(line->Points()[1], (Vec3 { 10, 5, 1 }));
    EXPECT_EQ(line->SortingOrder(), 5);

    // Instantiate copies the registered fields, the picture included.
    SceneObject& copy = engine.Instantiate(*engine.Find("Canvas/Panel/Ring"), panel);
    // Compares pointers: the copy shares the sprite with the original and does not get one of its
    // own.
    EXPECT_EQ(copy.GetComponent<Image>()->SharedSprite(), ring->SharedSprite());
    EXPECT_EQ(RectTransform::Of(copy)->AnchoredPosition(), (Vec2 { 10, 20 }));
}

TEST_F(SceneFields, AMissingPictureFailsTheLoadWithItsPlace)
{
    const std::string text = "{ \"objects\": [ { \"name\": \"Canvas\", \"components\": [\n"
                             "  { \"type\": \"Image\", \"sprite\": \"images/nope\" } ] } ] }";
    const LoadResult r = Load(text);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("widgets.json:2:"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("Image.sprite"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("images/nope"), std::string::npos) << r.error;
    // The Canvas object comes before the bad field in the file, yet nothing of a failed load may
    // remain in the engine.
    EXPECT_EQ(engine.Find("Canvas"), nullptr);

    // Here the field is known but its value is not one of the image type names, which must fail
    // the load too instead of falling back to a default.
    const LoadResult bad = Load("{ \"objects\": [ { \"name\": \"C\", \"components\": [ { \"type\": \"Image\", "
                                "\"imageType\": \"Tiled\" } ] } ] }");
    EXPECT_FALSE(bad.ok);
}
