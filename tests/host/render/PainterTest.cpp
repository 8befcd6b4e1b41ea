// The draw layer on a real software renderer, read back: placement with the origin at the
// bottom left, opaque and blended copies, rotated quads (big ones included: the software
// triangle filler must never be handed a triangle it overflows on) and polyline widths. Each
// test runs through SDL's blitter and with the painter drawing into the surface itself.
#include "host/render/Painter.h"

#include "platform/capture/ScreenCapture.h"

#include <SDL.h>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace quill;

namespace {
struct Target {
    int w, h;
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    Painter painter;
    std::vector<SDL_Surface*> pictures;
    Target(int width, int height, bool direct)
        : w(width)
        , h(height)
        , surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888))
        , renderer(SDL_CreateSoftwareRenderer(surface))
        , painter(renderer, height)
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (direct) {
            EXPECT_TRUE(painter.DrawInto(surface));
        }
    }
    ~Target()
    {
        for (SDL_Surface* p : pictures)
            SDL_FreeSurface(p);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // A pixel at engine coordinates (x from the left, y from the bottom).
    Rgba8 At(int x, int y)
    {
        RgbaImage one = ScreenCapture::Read(renderer, { static_cast<float>(x), static_cast<float>(y), 1, 1 });
        return one.Pixel(0, 0);
    }
    // A picture of one colour as a texture and as the pixels it was made of.
    PaintTexture Solid(int tw, int th, Uint32 argb)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, tw, th, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, argb);
        pictures.push_back(s);
        return { SDL_CreateTextureFromSurface(renderer, s), s };
    }
};

class PainterModes : public ::testing::TestWithParam<bool> { };
} // namespace

TEST_P(PainterModes, PlacesImagesFromTheBottomLeftAndTintsThem)
{
    Target t(200, 100, GetParam());
    PaintTexture white = t.Solid(8, 8, 0xFFFFFFFF);
    t.painter.Image(white, nullptr, { 20, 10, 30, 40 }, { 1, 0, 0, 1 }, true);
    EXPECT_EQ(t.At(20, 10), (Rgba8 { 255, 0, 0, 255 }));
    EXPECT_EQ(t.At(49, 49), (Rgba8 { 255, 0, 0, 255 }));
    EXPECT_EQ(t.At(19, 10), (Rgba8 { 0, 0, 0, 255 }));
    EXPECT_EQ(t.At(20, 50), (Rgba8 { 0, 0, 0, 255 }));
    EXPECT_EQ(t.At(50, 30), (Rgba8 { 0, 0, 0, 255 }));
    // Half alpha over black halves the channel, even for an opaque picture.
    t.painter.Image(white, nullptr, { 100, 10, 30, 30 }, { 1, 1, 1, 0.5f }, true);
    const Rgba8 half = t.At(110, 20);
    EXPECT_NEAR(half.g, 128, 2);
    SDL_DestroyTexture(white.texture);
}

TEST_P(PainterModes, DrawsRotatedAndHugeTexturedQuadsWithoutLeavingTheirOutline)
{
    Target t(1080, 1920, GetParam());
    PaintTexture big = t.Solid(1080, 1920, 0xFF00FF00);
    // A full-screen picture turned by 10 degrees about the screen centre.
    const Vec2 c { 540, 960 };
    const float a = 10.0f * 3.14159265f / 180.0f, ca = std::cos(a), sa = std::sin(a);
    auto turn = [&](Vec2 p) {
        Vec2 d = p - c;
        return Vec2 { c.x + d.x * ca - d.y * sa, c.y + d.x * sa + d.y * ca };
    };
    const Vec2 corners[4] = { turn({ 0, 0 }), turn({ 1080, 0 }), turn({ 1080, 1920 }), turn({ 0, 1920 }) };
    const Vec2 uvs[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
    t.painter.Quad(big, corners, uvs, { 1, 1, 1, 1 });
    // The same quad wound the other way round: the filler's overflow depends on the winding.
    const Vec2 reversed[4] = { corners[0], corners[3], corners[2], corners[1] };
    const Vec2 reversedUvs[4] = { uvs[0], uvs[3], uvs[2], uvs[1] };
    t.painter.Quad(big, reversed, reversedUvs, { 1, 1, 1, 1 });
    EXPECT_EQ(t.At(540, 960), (Rgba8 { 0, 255, 0, 255 }));
    EXPECT_EQ(t.At(540, 100), (Rgba8 { 0, 255, 0, 255 }));
    // Turned anticlockwise, the picture leaves both lower screen corners uncovered, and covers
    // the right edge a little higher up.
    EXPECT_EQ(t.At(5, 5).g, 0);
    EXPECT_EQ(t.At(1075, 5).g, 0);
    EXPECT_EQ(t.At(1075, 200).g, 255);

    // An axis-aligned quad is a plain copy of the right texels.
    PaintTexture small = t.Solid(4, 4, 0xFF0000FF);
    const Vec2 box[4] = { { 10, 10 }, { 20, 10 }, { 20, 20 }, { 10, 20 } };
    t.painter.Quad(small, box, uvs, { 1, 1, 1, 1 });
    EXPECT_EQ(t.At(15, 15), (Rgba8 { 0, 0, 255, 255 }));
    EXPECT_EQ(t.At(21, 15).b, 0);
    SDL_DestroyTexture(big.texture);
    SDL_DestroyTexture(small.texture);
}

TEST_P(PainterModes, PolylinesCoverTheirWidthAndJoints)
{
    Target t(200, 200, GetParam());
    const Vec2 points[] = { { 20, 20 }, { 180, 20 }, { 180, 180 } };
    t.painter.Polyline(points, 10, { 1, 1, 0, 1 });
    EXPECT_EQ(t.At(100, 20), (Rgba8 { 255, 255, 0, 255 }));
    EXPECT_EQ(t.At(100, 24), (Rgba8 { 255, 255, 0, 255 }));
    EXPECT_EQ(t.At(100, 27), (Rgba8 { 0, 0, 0, 255 }));
    EXPECT_EQ(t.At(180, 100), (Rgba8 { 255, 255, 0, 255 }));
    EXPECT_EQ(t.At(184, 21), (Rgba8 { 255, 255, 0, 255 })); // the bevel at the corner
    EXPECT_EQ(t.At(100, 100), (Rgba8 { 0, 0, 0, 255 }));
    // Degenerate input draws nothing and does not fail.
    const Vec2 same[] = { { 50, 50 }, { 50, 50 } };
    t.painter.Polyline(same, 4, { 1, 0, 0, 1 });
    t.painter.Polyline(std::span<const Vec2>(points, 1), 4, { 1, 0, 0, 1 });
    EXPECT_EQ(t.At(50, 50), (Rgba8 { 0, 0, 0, 255 }));
}

TEST_P(PainterModes, ADeferredClearHappensOnceWhetherOrNotTheFirstFillCoversTheTarget)
{
    struct Case {
        const char* what;
        Rect fill;
        Color color;
        Rgba8 inside, outside; // outside: a pixel the fill does not reach (when it has one)
    };
    const Case cases[] = {
        { "opaque fill of the whole target", { 0, 0, 200, 100 }, { 0, 1, 0, 1 }, { 0, 255, 0, 255 },
            { 0, 255, 0, 255 } },
        { "opaque fill beyond the target", { -5, -5, 300, 300 }, { 0, 1, 0, 1 }, { 0, 255, 0, 255 },
            { 0, 255, 0, 255 } },
        { "opaque fill of a part", { 0, 0, 100, 100 }, { 0, 1, 0, 1 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 } },
        { "half-alpha fill of the whole target", { 0, 0, 200, 100 }, { 0, 1, 0, 0.5f }, { 0, 128, 127, 255 },
            { 0, 128, 127, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Target t(200, 100, GetParam());
        SDL_SetRenderDrawColor(t.renderer, 255, 0, 255, 255); // last frame's leftovers
        SDL_RenderClear(t.renderer);
        t.painter.DeferClear({ 0, 0, 1, 1 });
        t.painter.FillRect(c.fill, c.color);
        t.painter.FlushClear(); // nothing left to clear: must not wipe the fill
        const Rgba8 in = t.At(50, 50), out = t.At(150, 50);
        EXPECT_EQ(in.r, c.inside.r);
        EXPECT_NEAR(in.g, c.inside.g, 1);
        EXPECT_NEAR(in.b, c.inside.b, 1);
        EXPECT_EQ(out.r, c.outside.r);
        EXPECT_NEAR(out.g, c.outside.g, 1);
        EXPECT_NEAR(out.b, c.outside.b, 1);
    }
    // Nothing drawn: the flush still clears; a picture drawn first sits on the cleared target.
    Target t(200, 100, GetParam());
    SDL_SetRenderDrawColor(t.renderer, 255, 0, 255, 255);
    SDL_RenderClear(t.renderer);
    t.painter.DeferClear({ 0, 0, 1, 1 });
    t.painter.FlushClear();
    EXPECT_EQ(t.At(10, 10), (Rgba8 { 0, 0, 255, 255 }));
    SDL_RenderClear(t.renderer);
    PaintTexture white = t.Solid(8, 8, 0xFFFFFFFF);
    t.painter.DeferClear({ 0, 0, 1, 1 });
    t.painter.Image(white, nullptr, { 20, 10, 30, 40 }, { 1, 0, 0, 1 }, true);
    t.painter.FlushClear();
    EXPECT_EQ(t.At(30, 20), (Rgba8 { 255, 0, 0, 255 }));
    EXPECT_EQ(t.At(100, 20), (Rgba8 { 0, 0, 255, 255 }));
    SDL_DestroyTexture(white.texture);
}

INSTANTIATE_TEST_SUITE_P(
    Painter, PainterModes, ::testing::Values(false, true), [](const ::testing::TestParamInfo<bool>& instance) {
        return instance.param ? "DrawnIntoTheSurface" : "ThroughSdl";
    });

TEST(PainterBands, ABatchDrawnInStripsOnSeveralThreadsEqualsOneDrawnAlone)
{
    // Fills, tinted and scaled copies and triangles that cross the strips' borders.
    auto draw = [](int bands) {
        Target t(301, 203, false);
        EXPECT_TRUE(t.painter.DrawInto(t.surface, bands));
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 7, 5, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int i = 0; i < 35; ++i)
            static_cast<Uint32*>(picture->pixels)[i] = 0x80000000u * (i % 2) + 0x01030507u * i + 0x3F000000u;
        t.painter.BeginBatch();
        t.painter.DeferClear({ 0.1f, 0.2f, 0.3f, 1 });
        t.painter.FillRect({ 10, 10, 280, 150 }, { 1, 0.5f, 0, 0.4f });
        t.painter.Image({ nullptr, picture }, nullptr, { 5, 30, 250, 140 }, { 0.9f, 1, 0.6f, 0.8f });
        t.painter.Image({ nullptr, picture }, nullptr, { 200, 60, 7, 5 }, { 1, 1, 1, 1 });
        const Vec2 corners[4] = { { 20, 5 }, { 290, 40 }, { 250, 200 }, { 10, 150 } };
        const Vec2 uvs[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
        t.painter.Quad({ nullptr, picture }, corners, uvs, { 1, 1, 1, 0.7f });
        const Vec2 line[] = { { 0, 0 }, { 150, 200 }, { 300, 10 } };
        t.painter.Polyline(line, 9, { 0, 1, 0.5f, 0.6f });
        t.painter.EndBatch();
        std::vector<Uint32> pixels(static_cast<size_t>(t.w) * t.h);
        for (int y = 0; y < t.h; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * t.w],
                static_cast<Uint8*>(t.surface->pixels) + y * t.surface->pitch, t.w * 4u);
        SDL_FreeSurface(picture);
        return pixels;
    };
    const std::vector<Uint32> alone = draw(1);
    for (int bands : { 2, 3, 4 })
        EXPECT_TRUE(draw(bands) == alone) << bands << " strips";
}

TEST(PainterSkip, ABatchThatRepeatsTheLastDrawnOneIsNotDrawnAgain)
{
    // A pixel poked straight into the target shows whether a batch was drawn: a skipped batch
    // leaves it, a drawn one covers it. Several bands, so a batch that differs late goes through
    // the stream thread from its first operation.
    Target t(64, 48, false);
    ASSERT_TRUE(t.painter.DrawInto(t.surface, 3));
    t.painter.SetSkipUnchanged(true);
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(picture, nullptr, 0xFF00FF00u);
    auto poke = [&] { static_cast<Uint32*>(t.surface->pixels)[0] = 0xFF123456u; }; // top left
    auto poked = [&] { return static_cast<Uint32*>(t.surface->pixels)[0] == 0xFF123456u; };
    auto frame = [&](Color fill, float imageX, std::uint64_t version) {
        t.painter.BeginBatch();
        t.painter.FillRect({ 0, 0, 64, 48 }, fill);
        t.painter.NoteSourceVersion(7, version);
        t.painter.Image({ nullptr, picture }, nullptr, { imageX, 10, 8, 8 }, { 1, 1, 1, 1 });
        t.painter.EndBatch();
    };
    const Color red { 1, 0, 0, 1 }, blue { 0, 0, 1, 1 };
    struct Step {
        const char* what;
        Color fill;
        float imageX;
        std::uint64_t version;
        bool invalidate;
        bool skipped;
    } steps[] = {
        { "first frame", red, 10, 1, false, false },
        { "the same again", red, 10, 1, false, true },
        { "and again", red, 10, 1, false, true },
        { "the last operation moved", red, 11, 1, false, false },
        { "the first operation changed", blue, 11, 1, false, false },
        { "a picture's pixels changed", blue, 11, 2, false, false },
        { "same as the last drawn", blue, 11, 2, false, true },
        { "the target was drawn on elsewhere", blue, 11, 2, true, false },
    };
    for (const Step& s : steps) {
        poke();
        if (s.invalidate) t.painter.Invalidate();
        frame(s.fill, s.imageX, s.version);
        EXPECT_EQ(t.painter.LastBatchSkipped(), s.skipped) << s.what;
        EXPECT_EQ(poked(), s.skipped) << s.what;
        // Whatever happened, the picture is where the last batch put it.
        EXPECT_EQ(t.At(static_cast<int>(s.imageX) + 4, 14).g, 255) << s.what;
    }
    // A draw outside a batch makes the next batch draw again.
    t.painter.FillRect({ 0, 0, 4, 4 }, red);
    poke();
    frame(blue, 11, 2);
    EXPECT_FALSE(t.painter.LastBatchSkipped());
    EXPECT_FALSE(poked());
    SDL_FreeSurface(picture);
}

TEST(PainterSkip, OnOneBandABatchThatChangedInPlacesDrawsThosePlacesAsAWholeDrawWould)
{
    // Pieces moving over a still background: after each frame the target holds what a fresh
    // target drawing that frame whole holds. A pixel poked far from every piece shows whether
    // the frame was drawn in places (kept) or whole (covered).
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 5, 5, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int i = 0; i < 25; ++i)
        static_cast<Uint32*>(picture->pixels)[i] = 0x80000000u * (i % 2) + 0x01070503u * i + 0x3F000000u;
    struct Piece {
        float x, y, turn;
        Color tint;
    };
    auto frame = [&](Painter& painter, const std::vector<Piece>& pieces) {
        painter.BeginBatch();
        painter.FillRect({ 0, 0, 200, 120 }, { 0.2f, 0.3f, 0.4f, 1 });
        painter.FillRect({ 20, 20, 160, 80 }, { 1, 0.5f, 0, 0.5f });
        for (const Piece& p : pieces) {
            const float c = std::cos(p.turn) * 6, s = std::sin(p.turn) * 6;
            const Vec2 corners[4] = { { p.x - c + s, p.y - s - c }, { p.x + c + s, p.y + s - c },
                { p.x + c - s, p.y + s + c }, { p.x - c - s, p.y - s + c } };
            const Vec2 uvs[4] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
            if (p.turn == 0) {
                painter.Image({ nullptr, picture }, nullptr, { p.x, p.y, 9, 9 }, p.tint);
            } else {
                painter.Quad({ nullptr, picture }, corners, uvs, p.tint);
            }
        }
        painter.EndBatch();
    };
    auto pixels = [](SDL_Surface* s) {
        std::vector<Uint32> out(static_cast<size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y)
            std::memcpy(&out[static_cast<size_t>(y) * s->w], static_cast<Uint8*>(s->pixels) + y * s->pitch, s->w * 4u);
        return out;
    };
    const Color white { 1, 1, 1, 1 }, faint { 1, 0.6f, 0.6f, 0.5f };
    std::vector<Piece> many;
    for (int i = 0; i < 20; ++i)
        many.push_back({ 5.0f + 9 * i, 60.0f + (i % 3) * 2, 0, white });
    struct Step {
        const char* what;
        std::vector<Piece> pieces;
        bool inPlaces;
    } steps[] = {
        { "first frame", { { 30, 30, 0, white }, { 150, 90, 0.5f, white } }, false },
        { "one piece moved", { { 33, 31, 0, white }, { 150, 90, 0.5f, white } }, true },
        { "both moved, far apart", { { 36, 33, 0, white }, { 147, 88, 0.9f, white } }, true },
        { "a piece tinted in place", { { 36, 33, 0, faint }, { 147, 88, 0.9f, white } }, true },
        { "a piece turned across a border", { { 36, 33, 0, faint }, { 147, 88, 2.1f, white } }, true },
        { "a piece more", { { 36, 33, 0, faint }, { 147, 88, 2.1f, white }, { 60, 70, 0, white } }, false },
        { "twenty pieces", many, false },
        { "each of the twenty moved: past the places kept apart",
            [&] {
                std::vector<Piece> moved = many;
                for (Piece& p : moved)
                    p.y += 1;
                return moved;
            }(),
            true },
    };
    Target t(200, 120, false);
    ASSERT_TRUE(t.painter.DrawInto(t.surface, 1));
    t.painter.SetSkipUnchanged(true);
    for (const Step& s : steps) {
        static_cast<Uint32*>(t.surface->pixels)[0] = 0xFF123456u; // the top left, clear of every piece
        frame(t.painter, s.pieces);
        EXPECT_EQ(static_cast<Uint32*>(t.surface->pixels)[0] == 0xFF123456u, s.inPlaces) << s.what;
        Target whole(200, 120, false);
        ASSERT_TRUE(whole.painter.DrawInto(whole.surface, 1));
        frame(whole.painter, s.pieces);
        std::vector<Uint32> got = pixels(t.surface), want = pixels(whole.surface);
        got[0] = want[0];
        EXPECT_TRUE(got == want) << s.what;
    }
    SDL_FreeSurface(picture);
}
