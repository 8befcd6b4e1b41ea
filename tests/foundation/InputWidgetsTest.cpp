// Touch pad, shaped button and jumping item.
#include "WidgetWorld.h"
#include "foundation/CustomShapeButton.h"
#include "foundation/ItemJump.h"
#include "foundation/TouchPad.h"
#include "platform/log/Log.h"
#include "platform/time/Time.h"
#include "platform/ui/PointerEvents.h"

using namespace quill;
using quilltest::WidgetWorld;

TEST_F(WidgetWorld, TouchPadRecordsPressDragAndRelease)
{
    Image& image = Element("Pad", {}, { 600, 600 });
    TouchPad& pad = image.Object().AddComponent<TouchPad>();
    int releases = 0;
    SubscriptionBag bag;
    pad.timeDrag.SubscribeChanges([&](float) { ++releases; }).AddTo(bag);

    Pointer(PointerEventKind::Down, { -100, 0 });
    Frame();
    EXPECT_EQ(pad.downPointV3.Value(), (Vec3 { 440, 960, 0 }));
    const double pressed = Time::GameTime();
    Advance(0.25f);
    Pointer(PointerEventKind::Move, { 50, 100 });
    Frame();
    EXPECT_EQ(pad.pointV3.Value(), (Vec3 { 590, 1060, 0 }));
    EXPECT_EQ(pad.deltaDragV3.Value(), (Vec3 { 150, 100, 0 }));
    EXPECT_FLOAT_EQ(pad.timeDeltaDrag, static_cast<float>(Time::GameTime() - pressed));
    Pointer(PointerEventKind::Up, { 200, -50 });
    Frame();
    EXPECT_EQ(pad.upPointV3.Value(), (Vec3 { 740, 910, 0 }));
    EXPECT_EQ(pad.deltaV3.Value(), (Vec3 { 300, -50, 0 }));
    EXPECT_FLOAT_EQ(pad.timeDrag.Value(), static_cast<float>(Time::GameTime() - pressed));
    EXPECT_EQ(pad.timeDeltaDrag, 0.0f);
    EXPECT_EQ(releases, 1);

    // A press and release without a drag leaves the drag values as they were.
    Pointer(PointerEventKind::Down, { 0, 0 });
    Frame();
    Advance(0.5f);
    Pointer(PointerEventKind::Up, { 0, 0 });
    Frame();
    EXPECT_EQ(pad.pointV3.Value(), (Vec3 { 590, 1060, 0 }));
    EXPECT_EQ(pad.deltaDragV3.Value(), (Vec3 { 150, 100, 0 }));
    EXPECT_EQ(pad.deltaV3.Value(), (Vec3 { 0, 0, 0 }));
    EXPECT_NEAR(pad.timeDrag.Value(), 0.5f + Step, 1e-4);
}

TEST_F(WidgetWorld, ShapedButtonIsHitOnlyWhereItsPictureIsNotTransparent)
{
    Resources::SetRoot(QUILL_TEST_DATA);
    Image& below = Element("Below", {}, { 800, 800 });
    Image& shaped = Element("Shaped", {}, { 400, 400 }); // 4 x 4 texels of 100 units
    shaped.SetSprite(Sprite::Load("ui/alpha4"));
    shaped.Object().AddComponent<CustomShapeButton>();
    auto hit = [&](Vec2 p) { return PointerDispatcher::HitTest(engine, { 540 + p.x, 960 + p.y }); };

    EXPECT_EQ(hit({ -150, 50 }), &below); // column 0: fully transparent
    EXPECT_EQ(hit({ -50, -150 }), &shaped); // texel (1, 0): alpha 1/255
    EXPECT_EQ(hit({ 150, 150 }), &shaped);

    // An unreadable picture: one error line, the filter removes itself, the rectangle is hit.
    shaped.SetSprite(Sprite::Load("ui/opaque4"));
    LogCapture log;
    EXPECT_EQ(hit({ -150, 50 }), &below);
    EXPECT_EQ(hit({ -150, 50 }), &shaped);
    EXPECT_EQ(log.Errors(), (std::vector<std::string> { CustomShapeButton::NOT_READABLE }));
    Frame();
    EXPECT_EQ(shaped.Object().GetComponent<CustomShapeButton>(), nullptr);
}

TEST_F(WidgetWorld, ShapedButtonMapsSlicedImagesBorderByBorder)
{
    auto texture
        = Texture::FromSurface(SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_RGBA32), "t", true);
    auto sprite = Sprite::Create(texture, { 0, 0, 30, 30 }, { 10, 10, 10, 10 });
    Image& image = Element("Wide", {}, { 300, 60 });
    image.SetImageType(ImageType::Sliced);
    // Local points are from the pivot in the middle: a = x + 150, b = y + 30.
    struct Case {
        Vec2 local;
        Vec2 pixel;
    };
    const Case cases[] = {
        { { -145, -25 }, { 5, 5 } }, // inside the left and bottom borders: one to one
        { { 0, 0 }, { 15, 15 } }, // the middle maps proportionally
        { { 145, 25 }, { 25, 25 } }, // right and top borders, counted from the far edge
        { { -10, 0 }, { 14, 15 } }, // (140 - 10) / 280 of the 10 middle pixels, past 10
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomShapeButton::TexturePixel(image, *sprite, c.local), c.pixel) << c.local.x << "," << c.local.y;
    // Stretched exactly to its borders, the middle has no width: the seam maps onto the border.
    image.Transform()->SetSizeDelta({ 20, 20 });
    EXPECT_EQ(CustomShapeButton::TexturePixel(image, *sprite, { 0, 0 }), (Vec2 { 10, 10 }));
    image.Transform()->SetSizeDelta({ 300, 60 });
    image.SetImageType(ImageType::Simple);
    EXPECT_EQ(CustomShapeButton::TexturePixel(image, *sprite, { 0, 0 }), (Vec2 { 15, 15 }));
    EXPECT_EQ(CustomShapeButton::TexturePixel(image, *sprite, { -145, -25 }), (Vec2 { 0, 2 }));
}

namespace {

ItemJump& AddJump(Image& image, float offset, float time)
{
    auto j = std::make_unique<ItemJump>();
    j->offset = offset;
    j->minTimeJump = j->maxTimeJump = time;
    return static_cast<ItemJump&>(image.Object().AddComponent(std::move(j)));
}

} // namespace

TEST_F(WidgetWorld, ItemJumpHopsStraightUpWithoutOffset)
{
    Image& image = Element("Star", { 100, -200 });
    ItemJump& jump = AddJump(image, 0, 0.5f);
    EXPECT_TRUE(jump.isOn);
    EXPECT_EQ(jump.startPos, (Vec2 { 100, -200 }));
    RectTransform& rt = *image.Transform();
    float highest = -1e9f, lowest = 1e9f;
    for (int i = 0; i < 64 * 3; ++i) {
        Frame();
        EXPECT_FLOAT_EQ(rt.AnchoredPosition().x, 100); // straight up and down
        highest = std::max(highest, rt.AnchoredPosition().y);
        if (i > 64) lowest = std::min(lowest, rt.AnchoredPosition().y);
    }
    EXPECT_GE(highest, -200 + 100 - 1); // between the lowest and highest jump
    EXPECT_LE(highest, -200 + 300 + 1);
    EXPECT_NEAR(lowest, -200, 2.0f); // each jump lands on the resting place

    // Disabled mid-jump and enabled again: back at the resting place, upright.
    Advance(0.1f);
    jump.SetEnabled(false);
    EXPECT_FALSE(jump.isOn);
    Advance(1.0f); // tweens already started run out; no new jump begins
    const Vec2 parked = rt.AnchoredPosition();
    Advance(1.0f);
    EXPECT_EQ(rt.AnchoredPosition(), parked);
    jump.SetEnabled(true);
    EXPECT_EQ(rt.AnchoredPosition(), (Vec2 { 100, -200 }));
    EXPECT_EQ(image.Object().LocalRotation(), (Vec3 { 0, 0, 0 }));
}

TEST_F(WidgetWorld, ItemJumpLandsTwiceItsSidewaysShiftAwayAndWobbles)
{
    Image& image = Element("Star", { 0, 0 });
    AddJump(image, 30, 1.0f);
    RectTransform& rt = *image.Transform();
    Vec2 peak { 0, -1e9f };
    float tilt = 0;
    for (int i = 0; i < 63; ++i) { // the first jump, short of its last frame
        Frame();
        if (rt.AnchoredPosition().y > peak.y) peak = rt.AnchoredPosition();
        tilt = std::max(tilt, std::fabs(image.Object().LocalRotation().z));
    }
    const Vec2 landing = rt.AnchoredPosition();
    EXPECT_GT(std::fabs(peak.x), 0.5f);
    EXPECT_LE(std::fabs(peak.x), 30.0f + 1e-3f);
    EXPECT_NEAR(landing.x, 2 * peak.x, 1.0f);
    EXPECT_NEAR(landing.y, 0, 2.0f);
    EXPECT_GT(tilt, 0.5f);
    EXPECT_LE(tilt, 45.0f + 1e-3f);
}
