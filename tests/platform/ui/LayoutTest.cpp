// Rectangle layout on a scaled canvas, and conversions between screen pixels and local
// coordinates.
#include "UiFixture.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/LineRenderer.h"

#include <cmath>

using namespace quill;
using quilltest::UiWorld;

namespace {

void ExpectCorners(const RectTransform& rt, Rect screen, float tolerance = 1e-3f)
{
    const auto c = rt.WorldCorners();
    EXPECT_NEAR(c[0].x, screen.x, tolerance);
    EXPECT_NEAR(c[0].y, screen.y, tolerance);
    EXPECT_NEAR(c[2].x, screen.XMax(), tolerance);
    EXPECT_NEAR(c[2].y, screen.YMax(), tolerance);
}

} // namespace

TEST_F(UiWorld, CanvasScalesTheReferenceLayoutToTheScreen)
{
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
    EXPECT_EQ(canvas->PixelRect(), (Rect { 0, 0, 540, 960 }));
    EXPECT_EQ(canvas->CanvasRect(), (Rect { -540, -960, 1080, 1920 }));
    EXPECT_EQ(RectTransform::Of(*canvasObject)->LocalRect(), canvas->CanvasRect());

    // A wider screen: matching the width keeps 1080 units across, matching the height 1920 up,
    // and half-way blends the two ratios in log space.
    Device::SetScreen(1440, 1920, 420);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1440.0f / 1080.0f);
    canvas->SetMatchWidthOrHeight(1);
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
    canvas->SetMatchWidthOrHeight(0.5f);
    EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(1440.0f / 1080.0f), 1e-5);
    Frame(); // the layout pass follows the screen
    EXPECT_EQ(RectTransform::Of(*canvasObject)->LocalRect(), canvas->CanvasRect());
}

TEST_F(UiWorld, ALandscapeScreenShowsThePortraitLayoutWholeBetweenBars)
{
    RectTransform& full = MakeRect("Full", { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 });
    RectTransform& corner = MakeRect("Corner", { 1, 1 }, { 1, 1 }, { -50, -50 }, { 100, 100 });
    Device::SetScreen(1920, 1080, 420);
    for (float match : { 0.0f, 0.5f, 1.0f }) {
        canvas->SetMatchWidthOrHeight(match);
        Frame();
        EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1080.0f / 1920.0f) << match;
        EXPECT_EQ(canvas->PixelRect(), (Rect { 656.25f, 0, 607.5f, 1080 }));
        EXPECT_EQ(canvas->CanvasRect(), (Rect { -540, -960, 1080, 1920 }));
        ExpectCorners(full, { 656.25f, 0, 607.5f, 1080 });
        ExpectCorners(corner, { 656.25f + 607.5f - 56.25f, 1080 - 56.25f, 56.25f, 56.25f });
    }
    // A canvas that adapts lays out on the whole screen; a portrait screen is not touched.
    canvas->SetMatchWidthOrHeight(0);
    canvas->SetAdaptsToLandscape(true);
    Frame();
    EXPECT_EQ(canvas->PixelRect(), (Rect { 0, 0, 1920, 1080 }));
    ExpectCorners(full, { 0, 0, 1920, 1080 });
    canvas->SetAdaptsToLandscape(false);
    Device::SetScreen(1080, 1080, 420); // square: not wider than tall
    Frame();
    EXPECT_EQ(canvas->PixelRect(), (Rect { 0, 0, 1080, 1080 }));
}

TEST_F(UiWorld, StretchedAndPivotedRectangles)
{
    // Stretched over the whole canvas less 100 units on every side.
    RectTransform& panel = MakeRect("Panel", { 0, 0 }, { 1, 1 }, { 0, 0 }, { -200, -200 });
    ExpectCorners(panel, { 50, 50, 440, 860 });
    EXPECT_EQ(panel.Size(), (Vec2 { 880, 1720 }));

    // Anchored to the panel's top-left corner with its pivot there, 20 units in.
    RectTransform& corner
        = MakeRect("Corner", { 0, 1 }, { 0, 1 }, { 20, -20 }, { 200, 100 }, { 0, 1 }, &panel.Object());
    ExpectCorners(corner, { 60, 910 - 10 - 50, 100, 50 }); // the panel's top is at 910
    EXPECT_EQ(corner.LocalRect(), (Rect { 0, -100, 200, 100 }));

    // Stretched across the panel's bottom strip, pivot at its bottom.
    RectTransform& strip = MakeRect("Strip", { 0, 0 }, { 1, 0 }, { 0, 30 }, { 0, 80 }, { 0.5f, 0 }, &panel.Object());
    ExpectCorners(strip, { 50, 50 + 15, 440, 40 });

    // Children follow their parent's changes through the layout pass and the setters.
    panel.SetSizeDelta({ -400, -400 });
    ExpectCorners(strip, { 100, 100 + 15, 340, 40 });
    panel.SetAnchoredPosition({ 100, 0 });
    ExpectCorners(corner, { 150 + 10, 860 - 10 - 50, 100, 50 }); // panel now 150..490 by 100..860

    // SetSize keeps the anchors and finds the size adjustment.
    strip.SetSize({ 500, 60 });
    EXPECT_EQ(strip.Size(), (Vec2 { 500, 60 }));
}

// A rectangle with a fit reference keeps that design whole in the area its anchors give it, and
// still fills the area: a corner child lands in the area's corner, a centred one in its middle.
TEST_F(UiWorld, AFitReferenceKeepsTheDesignWholeAndFillsTheArea)
{
    struct Case {
        const char* name;
        int width, height; // the screen; the canvas matches its width, 1080 units across
        float shorter; // units taken off the area's bottom (the banner zone)
        float scale;
    };
    const std::vector<Case> cases = {
        { "a phone of the design's shape", 1080, 1920, 0, 1 },
        { "a taller phone keeps the design's size", 1080, 2400, 0, 1 },
        { "a tablet: the height rules", 768, 1024, 0, 1440.0f / 1920 },
        { "a banner zone off the bottom", 1080, 1920, 192, 1728.0f / 1920 },
        { "on its side", 1920, 1080, 0, 607.5f / 1920 },
    };
    canvas->SetAdaptsToLandscape(true);
    RectTransform& screen = MakeRect("Screen", { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 }, { 0.5f, 1 });
    screen.SetFitReference({ 1080, 1920 });
    RectTransform& corner
        = MakeRect("Corner", { 1, 1 }, { 1, 1 }, { -50, -50 }, { 100, 100 }, { 0.5f, 0.5f }, &screen.Object());
    RectTransform& middle = MakeRect(
        "Middle", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0, 0 }, { 1080, 1920 }, { 0.5f, 0.5f }, &screen.Object());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Device::SetScreen(c.width, c.height, 420);
        screen.SetSizeDelta({ 0, -c.shorter });
        Frame();
        const float px = c.width / 1080.0f; // pixels per canvas unit
        const Rect area { 0, c.shorter * px, static_cast<float>(c.width), c.height - c.shorter * px };
        EXPECT_NEAR(screen.Object().LocalScale().x, c.scale, 1e-4);
        ExpectCorners(screen, area, 0.01f);
        const float cornerSide = 100 * c.scale * px;
        ExpectCorners(corner, { area.XMax() - cornerSide, area.YMax() - cornerSide, cornerSide, cornerSide }, 0.01f);
        // The design sits whole in the area's middle.
        const auto m = middle.WorldCorners();
        EXPECT_GE(m[0].x, area.x - 0.01f);
        EXPECT_GE(m[0].y, area.y - 0.01f);
        EXPECT_LE(m[2].x, area.XMax() + 0.01f);
        EXPECT_LE(m[2].y, area.YMax() + 0.01f);
        EXPECT_NEAR((m[0].y + m[2].y) / 2, area.y + area.height / 2, 0.01f);
    }
    screen.SetFitReference({}); // none: the object's scale is its own again
    EXPECT_EQ(screen.Object().LocalScale().x, 1);
}

TEST_F(UiWorld, ScreenToLocalFollowsScaleRotationAndTilt)
{
    RectTransform& r = MakeRect("Box", { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 100, 200 }, { 400, 200 }, { 0, 0 });
    // Pivot at the lower-left: screen (270 + 50, 480 + 100) is its local origin.
    auto origin = r.ScreenToLocal({ 320, 580 });
    ASSERT_TRUE(origin);
    EXPECT_NEAR(origin->x, 0, 1e-3);
    EXPECT_NEAR(origin->y, 0, 1e-3);
    auto inside = r.ScreenToLocal({ 320 + 100, 580 + 25 });
    EXPECT_NEAR(inside->x, 200, 1e-3);
    EXPECT_NEAR(inside->y, 50, 1e-3);
    EXPECT_TRUE(r.ContainsScreenPoint({ 420, 605 }));
    EXPECT_FALSE(r.ContainsScreenPoint({ 319, 605 }));

    r.SetLocalScale({ 2, 2, 1 });
    r.SetLocalRotation({ 0, 0, 90 }); // a quarter turn counter-clockwise about the pivot
    auto turned = r.ScreenToLocal({ 320 - 50, 580 + 100 });
    ASSERT_TRUE(turned);
    EXPECT_NEAR(turned->x, 100, 1e-2);
    EXPECT_NEAR(turned->y, 50, 1e-2);
    const Vec2 back = r.LocalToScreen(*turned);
    EXPECT_NEAR(back.x, 270, 1e-2);
    EXPECT_NEAR(back.y, 680, 1e-2);

    // Tilted about y: the plane is met along the view direction, x shrinks by cos 60.
    r.SetLocalScale({ 1, 1, 1 });
    r.SetLocalRotation({ 0, 60, 0 });
    auto tilted = r.ScreenToLocal({ 320 + 50, 580 });
    ASSERT_TRUE(tilted);
    EXPECT_NEAR(tilted->x, 200, 1e-2);
    r.SetLocalRotation({ 0, 90, 0 }); // edge-on: nothing to hit
    EXPECT_FALSE(r.ScreenToLocal({ 320, 580 }));
    r.SetLocalRotation({});
    r.SetLocalScale({ 0, 1, 1 });
    EXPECT_FALSE(r.ScreenToLocal({ 320, 580 }));
}

TEST_F(UiWorld, DrawListOrdersCanvasesAndPolylinesAndSkipsWhatIsOff)
{
    Image& a = ImageAt("A", { 0, 0 }, { 10, 10 });
    Image& b = ImageAt("B", { 0, 0 }, { 10, 10 }, &a.Object());
    Image& off = ImageAt("Off", { 0, 0 }, { 10, 10 });
    off.Object().SetActive(false);

    SceneObject& overlay = engine.CreateObject("Overlay");
    overlay.AddComponent<RectTransform>();
    auto& top = overlay.AddComponent<Canvas>();
    top.SetSortingOrder(5);
    Image& c = ImageAt("C", { 0, 0 }, { 10, 10 }, &overlay);

    SceneObject& graph = engine.CreateObject("Graph", canvasObject);
    graph.AddComponent<RectTransform>().SetAnchoredPosition({ 100, 0 });
    auto& line = graph.AddComponent<LineRenderer>();
    line.SetPositions({ { 0, 0, 0 }, { 20, 10, 0 } });
    line.SetWidth(8);
    line.SetSortingOrder(3);
    canvasObject->AddComponent<FadeGroup>().SetAlpha(0.5f);

    const auto items = UiSystem::DrawList(engine);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].canvas, canvas); // order 0, then the line at 3, then the overlay at 5
    EXPECT_EQ(items[0].graphics, (std::vector<Graphic*> { &a, &b }));
    EXPECT_EQ(items[1].line, &line);
    EXPECT_EQ(items[2].canvas, &top);
    EXPECT_EQ(items[2].graphics, (std::vector<Graphic*> { &c }));

    // The line's points in screen pixels: local to its object, scaled with the canvas.
    const auto points = line.ScreenPoints();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (Vec2 { 270 + 50, 480 }));
    EXPECT_EQ(points[1], (Vec2 { 270 + 60, 485 }));
    EXPECT_FLOAT_EQ(line.ScreenWidth(), 4);
    EXPECT_FLOAT_EQ(line.DrawColor().a, 0.5f);
}

TEST_F(UiWorld, NestedCanvasesDrawWithTheirParentOrByTheirOwnSorting)
{
    // Root canvas (order 0): A, a nested canvas holding P, then B. A second root at order 5: C.
    struct Case {
        const char* what;
        bool overrideSorting;
        bool enabled;
        std::vector<std::vector<std::string>> items; // graphics of each canvas item, in order
        std::string hit; // what a tap on the shared spot reaches
    };
    const Case cases[] = {
        { "in its parent's order", false, true, { { "A", "P", "B" }, { "C" } }, "C" },
        { "by its own sorting", true, true, { { "A", "B" }, { "C" }, { "P" } }, "P" },
        { "switched off", true, false, { { "A", "B" }, { "C" } }, "C" },
        { "switched off, in its parent's order", false, false, { { "A", "B" }, { "C" } }, "C" },
    };
    ImageAt("A", { 0, 0 }, { 10, 10 });
    SceneObject& popup = MakeRect("Popup", { 0, 0 }, { 1, 1 }, { 0, 0 }, { 0, 0 }).Object();
    auto& nested = popup.AddComponent<Canvas>();
    nested.SetSortingOrder(7);
    ImageAt("P", { 0, 0 }, { 10, 10 }, &popup);
    ImageAt("B", { 0, 0 }, { 10, 10 });
    SceneObject& overlay = engine.CreateObject("Overlay");
    overlay.AddComponent<RectTransform>();
    overlay.AddComponent<Canvas>().SetSortingOrder(5);
    ImageAt("C", { 0, 0 }, { 10, 10 }, &overlay);
    Frame();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nested.SetOverrideSorting(c.overrideSorting);
        nested.SetEnabled(c.enabled);
        std::vector<std::vector<std::string>> seen;
        for (const DrawItem& item : UiSystem::DrawList(engine)) {
            ASSERT_EQ(item.kind, DrawItem::Kind::Canvas);
            seen.emplace_back();
            for (const Graphic* g : item.graphics)
                seen.back().push_back(g->Object().Name());
        }
        EXPECT_EQ(seen, c.items);
        const Graphic* hit = PointerDispatcher::HitTest(engine, Screen({ 0, 0 }));
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->Object().Name(), c.hit);
        EXPECT_EQ(Canvas::DisabledAt(*engine.Find("Canvas/Popup/P")), !c.enabled);
        EXPECT_FALSE(Canvas::DisabledAt(*engine.Find("Canvas/B")));
    }
}
