// Pictures: PNG loading and texel reads, fill and slice geometry, fade groups on colours.
#include "UiFixture.h"
#include "platform/log/Log.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/ImageGeometry.h"
#include "platform/ui/Sprite.h"

#include <cmath>

using namespace quill;
using quilltest::UiWorld;

namespace {

// Centred on the origin with an area of 10000, so a fill amount maps directly to an expected area
// and the sign of a coordinate tells which half a point is in.
const Rect Square { -50, -50, 100, 100 };

// Builds a filled shape over Square without setting a sprite. The clockwise flag matters to the
// radial cases only; the horizontal and vertical ones leave it at true.
ImageShape Fill(FillMethod method, int origin, float amount, bool clockwise = true)
{
    ImageShape s;
    s.rect = Square;
    s.type = ImageType::Filled;
    s.fillMethod = method;
    s.fillOrigin = origin;
    s.fillAmount = amount;
    s.fillClockwise = clockwise;
    return s;
}

} // namespace

TEST(Texture, LoadsPicturesAndReadsTexelsOnlyWhenReadable)
{
    Resources::SetRoot(QUILL_TEST_DATA);
    // The cache outlives a test, so it is emptied to make the loads below read from the root just
    // set.
    Texture::ClearCache();
    auto readable = Texture::Load("ui/alpha4");
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->Width(), 4);
    EXPECT_TRUE(readable->Readable());
    EXPECT_EQ(readable->TexelAlpha(0, 0), 0.0f); // the transparent left column
    EXPECT_FLOAT_EQ(*readable->TexelAlpha(1, 0), 1 / 255.0f); // rows count from the bottom
    EXPECT_EQ(readable->TexelAlpha(1, 3), 1.0f);
    // Outside the 4 x 4 picture a readable texture answers zero alpha. An empty result is kept for
    // textures that are not readable, as below.
    EXPECT_EQ(readable->TexelAlpha(9, 9), 0.0f);
    EXPECT_EQ(Texture::Load("ui/alpha4"), readable); // cached

    auto locked = Texture::Load("ui/opaque4");
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->TexelAlpha(1, 1).has_value());

    // Capture starts after the good loads. Each failed load must return null and log one error
    // naming its picture, in the order of the calls.
    LogCapture log;
    EXPECT_FALSE(Texture::Load("ui/broken"));
    EXPECT_FALSE(Texture::Load("ui/missing"));
    ASSERT_EQ(log.Errors().size(), 2u);
    EXPECT_NE(log.Errors()[0].find("broken.png"), std::string::npos);
    EXPECT_NE(log.Errors()[1].find("ui/missing"), std::string::npos);

    // From (1, 1) only 3 x 3 texels remain. Across, the first border keeps 2 and leaves 1 for the
    // third; the 9 is cut to 3, which leaves nothing for the fourth.
    auto sprite = Sprite::Create(readable, { 1, 1, 10, 10 }, { 2, 9, 2, 0 });
    EXPECT_EQ(sprite->TextureRect(), (Rect { 1, 1, 3, 3 })); // clipped to the texture
    EXPECT_EQ(sprite->Border(), (SpriteBorder { 2, 3, 1, 0 })); // borders clipped to the rectangle
    const Vec2 uv = sprite->Uv({ 0, 0 });
    // The sprite's lower-left corner is texel (1, 1): u is 1 / 4, and v is 1 - 1 / 4 because the
    // two axes run opposite ways.
    EXPECT_FLOAT_EQ(uv.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.y, 0.75f); // v runs down from the top
}

TEST(ImageGeometry, FillsCoverTheRightPart)
{
    // Area alone can't tell which side was filled, so each case also names a point inside the fill
    // and one outside it, in Square's coordinates.
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        bool clockwise;
        Vec2 covered, uncovered;
    };
    // In the first case a quarter from the left covers x from -50 to -25, so -30 is in and 0 is
    // out. Radial origins 0, 1, 2 and 3 are bottom, right, top and left.
    const Case cases[] = {
        { FillMethod::Horizontal, 0, 0.25f, true, { -30, 0 }, { 0, 0 } },
        { FillMethod::Horizontal, 1, 0.25f, true, { 30, 0 }, { 0, 0 } },
        { FillMethod::Vertical, 0, 0.5f, true, { 0, -10 }, { 0, 10 } },
        { FillMethod::Vertical, 1, 0.5f, true, { 0, 10 }, { 0, -10 } },
        // Radial from the bottom, clockwise: the first half is the left half.
        { FillMethod::Radial360, 0, 0.5f, true, { -20, 30 }, { 20, 30 } },
        { FillMethod::Radial360, 0, 0.5f, false, { 20, 30 }, { -20, 30 } },
        // From the top, a quarter clockwise: the upper-right quadrant.
        { FillMethod::Radial360, 2, 0.25f, true, { 20, 20 }, { -20, 20 } },
        { FillMethod::Radial360, 1, 0.125f, false, { 40, 10 }, { 10, 40 } },
    };
    for (const auto& c : cases) {
        const UiMesh m = ImageGeometry::Build(Fill(c.method, c.origin, c.amount, c.clockwise));
        // The trace number is method times ten plus origin; the two half-circle cases from the
        // bottom share it and differ in direction only.
        SCOPED_TRACE(static_cast<int>(c.method) * 10 + c.origin);
        EXPECT_NEAR(ImageGeometry::Area(m), c.amount * 100 * 100, 1.0f);
        EXPECT_TRUE(ImageGeometry::Covers(m, c.covered));
        EXPECT_FALSE(ImageGeometry::Covers(m, c.uncovered));
    }
    // A zero amount must give no triangles at all, not ones without area.
    EXPECT_TRUE(ImageGeometry::Build(Fill(FillMethod::Radial360, 0, 0)).indices.empty());
    EXPECT_NEAR(ImageGeometry::Area(ImageGeometry::Build(Fill(FillMethod::Radial360, 3, 1))), 10000, 1);
    // The radial fill goes by angle: 0.7 from the left, clockwise, ends 252 degrees on, at -72.
    const UiMesh most = ImageGeometry::Build(Fill(FillMethod::Radial360, 3, 0.7f));
    // Radius 30 keeps each point inside the square at any angle; degrees run counter-clockwise
    // from the right.
    auto at = [](float degrees) {
        return Vec2 { 30 * std::cos(degrees * 3.14159265f / 180), 30 * std::sin(degrees * 3.14159265f / 180) };
    };
    // The first two points lie 8 degrees either side of the edge at -72, which pins the angle
    // closely.
    EXPECT_TRUE(ImageGeometry::Covers(most, at(-64)));
    EXPECT_FALSE(ImageGeometry::Covers(most, at(-80)));
    EXPECT_TRUE(ImageGeometry::Covers(most, at(100)));
    EXPECT_FALSE(ImageGeometry::Covers(most, at(-120)));
    EXPECT_NEAR(ImageGeometry::Area(ImageGeometry::Build(Fill(FillMethod::Horizontal, 0, 3))), 10000, 1); // clamped
}

TEST(ImageGeometry, SlicesKeepTheirBordersAndStretchTheMiddle)
{
    auto texture
        = Texture::FromSurface(SDL_CreateRGBSurfaceWithFormat(0, 30, 30, 32, SDL_PIXELFORMAT_RGBA32), "t", false);
    auto sprite = Sprite::Create(texture, { 0, 0, 30, 30 }, { 10, 10, 10, 10 });
    ImageShape s;
    s.rect = { 0, 0, 300, 60 };
    // The shape holds a plain pointer, so the sprite must outlive both builds below.
    s.sprite = sprite.get();
    s.type = ImageType::Sliced;
    const UiMesh m = ImageGeometry::Build(s);
    // Three columns by three rows of slices, each with four vertices of its own.
    ASSERT_EQ(m.vertices.size(), 9u * 4);
    // Lower-left slice: 10 x 10 units showing the 10 x 10 corner pixels.
    EXPECT_EQ(m.vertices[0].position, (Vec2 { 0, 0 }));
    EXPECT_EQ(m.vertices[2].position, (Vec2 { 10, 10 }));
    EXPECT_NEAR(m.vertices[2].uv.x, 10 / 30.0f, 1e-6);
    // The middle slice stretches 280 units over the 10 middle pixels.
    const UiVertex& middleTopRight = m.vertices[4 * 4 + 2];
    // Index 18 is the upper-right corner of the fifth slice: 300 - 10 across and 60 - 10 up.
    EXPECT_EQ(middleTopRight.position, (Vec2 { 290, 50 }));
    EXPECT_NEAR(middleTopRight.uv.x, 20 / 30.0f, 1e-6);
    // The full area shows that the slices neither overlap nor leave gaps.
    EXPECT_NEAR(ImageGeometry::Area(m), 300 * 60, 0.5f);

    // The borders ask for 20 units on each axis and only 10 are there. Unshrunk, they would
    // overlap and the area would exceed 100.
    s.rect = { 0, 0, 10, 10 }; // smaller than both borders: they shrink to fit
    EXPECT_NEAR(ImageGeometry::Area(ImageGeometry::Build(s)), 100, 0.01f);
}

TEST_F(UiWorld, ImagesDrawInScreenPixelsWithFadeGroupAlpha)
{
    Image& image = ImageAt("Img", { 100, 0 }, { 200, 100 });
    image.SetColor({ 1, 0, 0, 0.8f });
    auto& outer = canvasObject->AddComponent<FadeGroup>();
    auto& inner = image.Object().AddComponent<FadeGroup>();
    outer.SetAlpha(0.5f);
    inner.SetAlpha(0.5f);
    // Group alphas multiply up the parents: 0.8 * 0.5 * 0.5 = 0.2. Once the outer one is clamped
    // to 1, 0.8 * 0.5 = 0.4 is left.
    EXPECT_FLOAT_EQ(image.DrawColor().a, 0.2f);
    EXPECT_FLOAT_EQ(image.DrawColor().r, 1.0f);
    outer.SetAlpha(7); // clamped
    EXPECT_FLOAT_EQ(image.DrawColor().a, 0.4f);

    const UiMesh m = image.ScreenMesh();
    ASSERT_EQ(m.vertices.size(), 4u);
    // At half scale the centre is at 270 + 50 across, and 200 x 100 units become 100 x 50 pixels
    // around it. Vertices 0 and 2 are opposite corners.
    EXPECT_EQ(m.vertices[0].position, (Vec2 { 270 + 0, 480 - 25 }));
    EXPECT_EQ(m.vertices[2].position, (Vec2 { 270 + 100, 480 + 25 }));
    EXPECT_FLOAT_EQ(m.vertices[0].color.a, 0.4f);

    image.SetSprite(Sprite::Load("images/frame1"));
    // Replaces the 200 x 100 size with the sprite's own.
    image.SetNativeSize();
    EXPECT_EQ(image.Transform()->Size(), (Vec2 { 48, 48 }));
}
