// The renderer on real pixels: a software renderer draws the widget tree and the frame is read
// back, once through SDL's blitter and once with the painter drawing into the surface itself
// (the headless screen's way). The canvas matches the 270 x 480 screen, so canvas units are screen pixels and the
// screen centre is (135, 240).
#include "host/render/SceneRenderer.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/resources/Resources.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Texture.h"
#include "platform/ui/TextureDecoder.h"
#include "platform/ui/UiSystem.h"

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace quill;

namespace {
constexpr int W = 270, H = 480;

class Rendered : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        Device::Reset();
        Device::SetScreen(W, H, 420);
        Input::Reset();
        UiSystem::Install(engine);
        surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl = SDL_CreateSoftwareRenderer(surface);
        renderer = std::make_unique<SceneRenderer>(sdl, W, H);
        if (GetParam()) {
            ASSERT_TRUE(renderer->DrawInto(surface));
        }
        engine.AddPhaseCallback(FramePhase::Render, [this] {
            SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
            SDL_RenderClear(sdl);
            renderer->Draw(engine);
        });
        canvasObject = &engine.CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>().SetReferenceResolution({ W, H });
    }
    void TearDown() override
    {
        renderer.reset();
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
        Device::Reset();
    }

    RectTransform& Rect(const std::string& name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr)
    {
        SceneObject& o = engine.CreateObject(name, parent ? parent : canvasObject);
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(centre);
        return rt;
    }
    Image& ImageAt(const std::string& name, Vec2 centre, Vec2 size, Color color, SceneObject* parent = nullptr)
    {
        Image& image = Rect(name, centre, size, parent).Object().AddComponent<Image>();
        image.SetColor(color);
        return image;
    }
    void Draw()
    {
        engine.Frame(1.0f / 60.0f);
        frame = ScreenCapture::ReadAll(sdl);
    }
    // Pixel at engine coordinates: x from the left, y from the bottom.
    Rgba8 At(int x, int y) const { return frame.Pixel(x, H - 1 - y); }
    int Count(std::function<bool(Rgba8)> pred, int x0 = 0, int y0 = 0, int x1 = W, int y1 = H) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

    Engine engine;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<SceneRenderer> renderer;
    SceneObject* canvasObject = nullptr;
    RgbaImage frame;
};

bool Red(Rgba8 p) { return p.r > 200 && p.g < 50 && p.b < 50; }
bool Lit(Rgba8 p) { return p.r > 100 || p.g > 100 || p.b > 100; }

// A white ring of radii 20..30 on a transparent 64 x 64 picture.
std::shared_ptr<const Sprite> RingSprite()
{
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(x + 0.5f - 32, y + 0.5f - 32);
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = d >= 20 && d <= 30 ? 255 : 0;
        }
    return Sprite::Create(Texture::FromSurface(s, "ring", true), { 0, 0, 64, 64 });
}
} // namespace

TEST_P(Rendered, ARedImageIsRedInsideItsRectangleAndNowhereElse)
{
    ImageAt("Red", { 0, 0 }, { 40, 20 }, { 1, 0, 0, 1 });
    Draw();
    // 40 x 20 centred on (135, 240): x 115..154, y 230..249.
    EXPECT_TRUE(Red(At(115, 230)));
    EXPECT_TRUE(Red(At(154, 249)));
    EXPECT_FALSE(Lit(At(114, 240)));
    EXPECT_FALSE(Lit(At(155, 240)));
    EXPECT_FALSE(Lit(At(135, 229)));
    EXPECT_FALSE(Lit(At(135, 250)));
    EXPECT_EQ(Count(Red), 40 * 20);
    EXPECT_EQ(Count(Lit), 40 * 20);
}

TEST_P(Rendered, LaterSiblingsDrawOnTopAndRotationTurnsTheImage)
{
    ImageAt("Under", { 0, 0 }, { 60, 60 }, { 0, 0, 1, 1 });
    Image& over = ImageAt("Over", { 0, 0 }, { 60, 60 }, { 1, 0, 0, 1 });
    over.Object().SetLocalRotation({ 0, 0, 45 });
    Draw();
    EXPECT_TRUE(Red(At(135, 240)));
    // The blue square's corner shows where the turned red one no longer covers it...
    EXPECT_EQ(At(107, 212), (Rgba8 { 0, 0, 255, 255 }));
    // ...and the red diamond reaches beyond the square's sides.
    EXPECT_TRUE(Red(At(135, 240 + 40)));
    EXPECT_TRUE(Red(At(135 - 40, 240)));
}

TEST_P(Rendered, ARadialFillOfOneHalfCoversHalfTheRing)
{
    auto ring = RingSprite();
    Image& image = ImageAt("Ring", { 0, 0 }, { 64, 64 }, { 1, 1, 1, 1 });
    image.SetSprite(ring);
    image.SetImageType(ImageType::Filled);
    image.SetFillMethod(FillMethod::Radial360);
    image.SetFillOrigin(0); // from the bottom
    Draw();
    const int full = Count(Lit);
    ASSERT_GT(full, 1500); // about pi * (30^2 - 20^2)

    image.SetFillAmount(0.5f);
    Draw();
    const int half = Count(Lit);
    EXPECT_NEAR(half, full / 2, full * 0.03);
    // Clockwise from the bottom, the first half of the turn is the left side.
    EXPECT_EQ(Count(Lit, 136, 0, W, H), 0);
    EXPECT_GT(Count(Lit, 0, 0, 134, H), half * 0.95);

    image.SetFillAmount(0.0f);
    Draw();
    EXPECT_EQ(Count(Lit), 0);
}

TEST_P(Rendered, AFadeGroupAtHalfAlphaHalvesTheImageOverBlack)
{
    RectTransform& panel = Rect("Panel", { 0, 0 }, { 100, 100 });
    panel.Object().AddComponent<FadeGroup>().SetAlpha(0.5f);
    ImageAt("White", { 0, 0 }, { 80, 80 }, { 1, 1, 1, 1 }, &panel.Object());
    ImageAt("Outside", { 0, 150 }, { 20, 20 }, { 1, 1, 1, 1 });
    Draw();
    const Rgba8 inside = At(135, 240);
    EXPECT_NEAR(inside.r, 128, 2);
    EXPECT_NEAR(inside.g, 128, 2);
    EXPECT_NEAR(inside.b, 128, 2);
    EXPECT_EQ(At(135, 390), (Rgba8 { 255, 255, 255, 255 })); // not under the group
}

TEST_P(Rendered, ALabelLeavesDarkPixelsInsideItsRectangleOnly)
{
    ImageAt("Paper", { 0, 0 }, { W, H }, { 1, 1, 1, 1 });
    Label& label = Rect("Title", { 0, 0 }, { 200, 90 }).Object().AddComponent<Label>();
    label.SetColor({ 0, 0, 0, 1 });
    label.SetFontSize(30);
    label.SetText("Quill <b>Жук</b> <i>ok</i>");
    Draw();
    auto dark = [](Rgba8 p) { return p.r < 100; };
    // The label's rectangle: 200 x 90 centred on (135, 240); the text wraps onto two lines.
    const int inside = Count(dark, 35, 195, 235, 285);
    EXPECT_GT(inside, 300);
    EXPECT_EQ(Count(dark), inside);

    label.SetText("");
    Draw();
    EXPECT_EQ(Count(dark), 0);
}

TEST_P(Rendered, PolylinesDrawWithTheirWidthAboveTheCanvasByOrder)
{
    ImageAt("Back", { 0, 0 }, { W, H }, { 0, 0, 1, 1 });
    SceneObject& graph = engine.CreateObject("Graph");
    auto& line = graph.AddComponent<LineRenderer>();
    line.SetUseWorldSpace(true);
    line.SetPositions({ { 20, 100, 0 }, { 250, 100, 0 } });
    line.SetWidth(8);
    line.SetColor({ 0, 1, 0, 1 });
    line.SetSortingOrder(1);
    Draw();
    EXPECT_EQ(At(135, 100), (Rgba8 { 0, 255, 0, 255 }));
    EXPECT_EQ(At(135, 103), (Rgba8 { 0, 255, 0, 255 }));
    EXPECT_EQ(At(135, 106), (Rgba8 { 0, 0, 255, 255 }));
    EXPECT_EQ(At(10, 100), (Rgba8 { 0, 0, 255, 255 }));
}

TEST_P(Rendered, StretchedAndTintedPicturesKeepTheirTexelsColoursAndPlace)
{
    // A 4 x 4 picture of four coloured quadrants, stretched twenty times and tinted half red.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint8*>(s->pixels);
    const Uint8 colours[4][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 255, 255 } };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            std::memcpy(px + y * s->pitch + x * 4, colours[(y / 2) * 2 + x / 2], 4);
    Image& quads = ImageAt("Quads", { -60, 0 }, { 80, 80 }, { 0.5f, 1, 1, 1 });
    quads.SetSprite(Sprite::Create(Texture::FromSurface(s, "quads", false), { 0, 0, 4, 4 }));
    // A one-colour picture stretched and tinted: drawn as a plain rectangle of the product.
    SDL_Surface* w = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(w, nullptr, SDL_MapRGBA(w->format, 200, 100, 50, 255));
    Image& plain = ImageAt("Plain", { 60, 0 }, { 50, 30 }, { 1, 0.5f, 1, 1 });
    plain.SetSprite(Sprite::Create(Texture::FromSurface(w, "plain", false), { 0, 0, 4, 4 }));
    for (int round = 0; round < 2; ++round) { // the second frame draws from what the first one made
        Draw();
        // Rows run from the top: red top-left, green top-right, blue bottom-left, white bottom-right.
        EXPECT_NEAR(At(55, 270).r, 128, 2);
        EXPECT_EQ(At(55, 270).g, 0);
        EXPECT_EQ(At(95, 270).g, 255);
        EXPECT_EQ(At(55, 210).b, 255);
        EXPECT_NEAR(At(95, 210).r, 128, 2);
        EXPECT_EQ(At(95, 210).g, 255);
        // The stretched picture covers x 35..114 and y 200..279, no more.
        EXPECT_TRUE(Lit(At(35, 240)));
        EXPECT_FALSE(Lit(At(34, 240)));
        EXPECT_TRUE(Lit(At(114, 279)));
        EXPECT_FALSE(Lit(At(115, 240)));
        EXPECT_FALSE(Lit(At(75, 280)));
        EXPECT_FALSE(Lit(At(75, 199)));
        EXPECT_EQ(At(195, 240), (Rgba8 { 200, 50, 50, 255 }));
        EXPECT_EQ(Count([](Rgba8 p) { return p == Rgba8 { 200, 50, 50, 255 }; }), 50 * 30);
    }
}

TEST_P(Rendered, SlicesOfASlicedPictureMeetWithoutSeamsAtFractionalPlaces)
{
    // Border texels all different (stretched copies), the centre one colour (a plain fill): the
    // two kinds of slice must meet edge to edge.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 12, 12, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            Uint8* p = px + y * s->pitch + x * 4;
            const bool centre = x >= 4 && x < 8 && y >= 4 && y < 8;
            p[0] = static_cast<Uint8>(centre ? 120 : 150 + x * 8);
            p[1] = static_cast<Uint8>(centre ? 120 : 150 + y * 8);
            p[2] = 200;
            p[3] = 255;
        }
    Image& panel = ImageAt("Panel", { 0.37f, -0.41f }, { 101.3f, 61.7f }, { 1, 1, 1, 1 });
    panel.SetSprite(Sprite::Create(Texture::FromSurface(s, "sliced", false), { 0, 0, 12, 12 }, { 4, 4, 4, 4 }));
    panel.SetImageType(ImageType::Sliced);
    for (int round = 0; round < 2; ++round) {
        Draw();
        // The box spans x 84.7..186.0 and y 208.7..270.4; every whole pixel inside is drawn.
        EXPECT_EQ(Count([](Rgba8 p) { return !Lit(p); }, 86, 210, 185, 270), 0) << "round " << round;
    }
}

TEST_P(Rendered, AStretchedBackgroundLooksTheSameOnEveryFrame)
{
    // A 9 x 16 picture of a horizontal and a vertical ramp over the whole screen, drawn again and
    // again: whatever a later frame draws it from (a bake, where the renderer makes one) must not
    // show. (Through SDL the first frames use SDL's own filter, which the window sets.)
    if (!GetParam()) GTEST_SKIP();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 9, 16, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint8*>(s->pixels);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            Uint8* p = px + y * s->pitch + x * 4;
            p[0] = static_cast<Uint8>(x * 30);
            p[1] = static_cast<Uint8>(y * 16);
            p[2] = 128;
            p[3] = 255;
        }
    Image& back = ImageAt("Background", { 0, 0 }, { W, H }, { 1, 1, 1, 1 });
    back.SetSprite(Sprite::Create(Texture::FromSurface(s, "ramps", false), { 0, 0, 9, 16 }));
    ImageAt("Front", { 0, 0 }, { 40, 40 }, { 1, 0, 0, 1 }); // drawn over it each frame
    Draw();
    const RgbaImage first = frame;
    for (int round = 0; round < 3; ++round) {
        Draw();
        renderer->FinishBakes(); // the bake begun at the second frame is drawn from the third
    }
    int off = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Rgba8 a = first.Pixel(x, y), b = frame.Pixel(x, y);
            off += std::abs(a.r - b.r) > 3 || std::abs(a.g - b.g) > 3 || std::abs(a.b - b.b) > 3 ? 1 : 0;
        }
    EXPECT_EQ(off, 0);
    EXPECT_TRUE(Red(At(W / 2, H / 2))); // the later sibling still on top
    EXPECT_EQ(At(0, H - 1).b, 128); // the corners covered
    EXPECT_EQ(At(W - 1, 0).b, 128);
}

TEST_P(Rendered, APictureFadingInIsLeftOutOfAFrameRatherThanWaitedFor)
{
    // A scene's picture whose pixels wait for their first use (a white 4 x 4 one), drawn half
    // faded in over black.
    Resources::SetRoot(QUILL_TEST_DATA);
    Texture::ClearCache();
    std::string error;
    auto texture = Texture::LoadWhenUsed("ui/opaque4", error);
    ASSERT_TRUE(texture) << error;
    ASSERT_TRUE(texture->Decoding());
    Draw(); // a first frame shows whole: nothing of it yet to leave out
    Image& picture = ImageAt("Picture", { 0, 0 }, { 100, 100 }, { 1, 1, 1, 0.5f });
    picture.SetSprite(Sprite::Create(texture, { 0, 0, 4, 4 }));
    Draw();
    EXPECT_FALSE(Lit(At(W / 2, H / 2))) << "the frame that sent it to the decoders waited for it";
    TextureDecoder::WaitIdle();
    Draw();
    EXPECT_TRUE(Lit(At(W / 2, H / 2)));
    // Drawn whole (no fade), a picture still decoding is waited for as before.
    ASSERT_TRUE(texture->ReleasePixels());
    picture.SetColor({ 1, 1, 1, 1 });
    Draw();
    EXPECT_TRUE(Lit(At(W / 2, H / 2)));
    Texture::ClearCache();
}

INSTANTIATE_TEST_SUITE_P(
    Blitters, Rendered, ::testing::Values(false, true), [](const ::testing::TestParamInfo<bool>& instance) {
        return instance.param ? "DrawnIntoTheSurface" : "ThroughSdl";
    });

// The copy of a picture's area that a worker stretches and frees: the same pixels, in ARGB8888,
// and no tie to the picture. A blitted copy would hold the picture's blit map in its list, and a
// worker freeing it would change that map while the main thread draws the picture (a crash seen
// only under load).
TEST(CopyArea, CopiesThePixelsAndSharesNothingWithThePicture)
{
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(picture, nullptr);
    auto* bytes = static_cast<Uint8*>(picture->pixels);
    for (int i = 0; i < picture->pitch * picture->h; ++i)
        bytes[i] = static_cast<Uint8>(i * 7 + 1);
    SDL_Surface* copy = SceneRenderer::CopyArea(picture, { 1, 1, 2, 2 });
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    EXPECT_EQ(copy->list_blitmap, nullptr) << "nothing links the picture to the copy";
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const Uint8* p = bytes + (y + 1) * picture->pitch + (x + 1) * 4; // R, G, B, A in memory
            const Uint32 argb = static_cast<const Uint32*>(copy->pixels)[y * copy->pitch / 4 + x];
            EXPECT_EQ(argb, (Uint32 { p[3] } << 24) | (Uint32 { p[0] } << 16) | (Uint32 { p[1] } << 8) | p[2])
                << x << "," << y;
        }
    }
    SDL_FreeSurface(copy);
    // An area that leaves the picture gives no copy.
    for (SDL_Rect outside :
        { SDL_Rect { 3, 0, 2, 1 }, SDL_Rect { 0, 2, 1, 2 }, SDL_Rect { -1, 0, 1, 1 }, SDL_Rect { 0, 0, 0, 1 } })
        EXPECT_EQ(SceneRenderer::CopyArea(picture, outside), nullptr) << outside.x << "," << outside.y;
    SDL_FreeSurface(picture);
}
