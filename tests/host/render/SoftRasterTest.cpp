// The software rasteriser against the blending formula, pixel by pixel: rows of every length (so
// both the four-pixel kernels and their tails run), source byte orders, scaling that stays
// inside its source rectangle, and triangles that share an edge without drawing it twice.
#include "host/render/SoftRaster.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

using namespace quill;

namespace {
struct Surface {
    SDL_Surface* s;
    Surface(int w, int h, Uint32 format = SDL_PIXELFORMAT_ARGB8888)
        : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format))
    {
    }
    ~Surface() { SDL_FreeSurface(s); }
    Uint32& At(int x, int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x]; }
};

int Channel(Uint32 p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Source-over of an ARGB pixel tinted by t, computed in floating point.
Uint32 Reference(Uint32 dst, Uint32 src, SDL_Color t)
{
    const double a = Channel(src, 24) * t.a / 255.0 / 255.0;
    auto mix = [&](int shift, double tint) {
        const double s = Channel(src, shift) * tint / 255.0, d = Channel(dst, shift);
        return static_cast<Uint32>(std::lround(s * a + d * (1 - a)));
    };
    const Uint32 outA = static_cast<Uint32>(std::lround(a * 255 + Channel(dst, 24) * (1 - a)));
    return (outA << 24) | (mix(16, t.r) << 16) | (mix(8, t.g) << 8) | mix(0, t.b);
}

void ExpectClose(Uint32 got, Uint32 want, int tolerance, const char* what)
{
    for (int shift : { 24, 16, 8, 0 }) {
        EXPECT_NEAR(Channel(got, shift), Channel(want, shift), tolerance)
            << what << ": got " << std::hex << got << " want " << want;
    }
}
} // namespace

TEST(SoftRaster, BlendsTintedRowsOfEveryLengthAsTheFormulaSays)
{
    std::mt19937 random(7);
    const SDL_Color tints[]
        = { { 255, 255, 255, 255 }, { 200, 100, 50, 255 }, { 255, 255, 255, 128 }, { 10, 250, 130, 77 } };
    for (int width = 1; width <= 9; ++width) {
        for (const SDL_Color tint : tints) {
            Surface target(width, 2), source(width, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x) {
                    target.At(x, y) = random();
                    source.At(x, y) = random();
                }
            source.At(0, 0) |= 0xFF000000u; // an opaque texel and a clear one among the random
            source.At(width - 1, 1) &= 0x00FFFFFFu;
            Surface before(width, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x)
                    before.At(x, y) = target.At(x, y);
            SoftRaster raster(target.s);
            raster.Copy(source.s, { 0, 0, width, 2 }, { 0, 0, width, 2 }, tint, true);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x)
                    ExpectClose(target.At(x, y), Reference(before.At(x, y), source.At(x, y), tint), 1, "blended texel");
        }
    }
}

// The integer source-over every kernel computes: (x + 128) / 255 rounded as (x + (x >> 8)) >> 8.
Uint32 IntegerBlend(Uint32 dst, Uint32 src)
{
    const Uint32 a = src >> 24;
    if (a == 255) return src;
    if (a == 0) return dst;
    auto div255 = [](Uint32 x) {
        x += 128;
        return (x + (x >> 8)) >> 8;
    };
    Uint32 out = div255(a * 255 + Channel(dst, 24) * (255 - a)) << 24;
    for (int shift : { 16, 8, 0 })
        out |= div255(Channel(src, shift) * a + Channel(dst, shift) * (255 - a)) << shift;
    return out;
}

TEST(SoftRaster, BlendedCopiesGiveTheIntegerFormulaToTheBitInEveryKernel)
{
    // Rows up to three eight-pixel steps and their tails, with runs of opaque and clear texels
    // (the kernels' shortcuts) among random ones.
    std::mt19937 random(5);
    for (int width = 1; width <= 27; ++width) {
        Surface target(width, 3), source(width, 3), before(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                Uint32 texel = random();
                if (y == 1) texel |= 0xFF000000u;
                if (y == 2 && x % 11 < 8) texel &= 0x00FFFFFFu;
                source.At(x, y) = texel;
                target.At(x, y) = before.At(x, y) = random();
            }
        SoftRaster(target.s).Copy(source.s, { 0, 0, width, 3 }, { 0, 0, width, 3 }, { 255, 255, 255, 255 }, true);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(target.At(x, y), IntegerBlend(before.At(x, y), source.At(x, y)))
                    << "width " << width << " at " << x << "," << y;
    }
}

TEST(SoftRaster, ABlendedFillGivesWhatACopyOfItsColourGivesToTheBit)
{
    std::mt19937 random(11);
    const SDL_Color colours[] = { { 43, 20, 80, 176 }, { 255, 255, 255, 1 }, { 0, 0, 0, 254 }, { 200, 90, 10, 128 } };
    for (int width = 1; width <= 9; ++width) {
        for (const SDL_Color c : colours) {
            Surface filled(width, 2), copied(width, 2), source(width, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x) {
                    filled.At(x, y) = copied.At(x, y) = random();
                    source.At(x, y) = (Uint32(c.a) << 24) | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
                }
            SoftRaster(filled.s).Fill({ 0, 0, width, 2 }, c, true);
            SoftRaster(copied.s).Copy(source.s, { 0, 0, width, 2 }, { 0, 0, width, 2 }, { 255, 255, 255, 255 }, true);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < width; ++x)
                    EXPECT_EQ(filled.At(x, y), copied.At(x, y)) << "width " << width << " at " << x << "," << y;
        }
    }
}

TEST(SoftRaster, FillsAndUnblendedCopiesWriteTheirColourAsItIs)
{
    Surface target(7, 3);
    SoftRaster raster(target.s);
    raster.Fill({ -5, -5, 100, 100 }, { 10, 20, 30, 255 }, false);
    EXPECT_EQ(target.At(6, 2), 0xFF0A141Eu);
    raster.Fill({ 1, 1, 5, 1 }, { 255, 255, 255, 128 }, true);
    ExpectClose(target.At(3, 1), Reference(0xFF0A141Eu, 0x80FFFFFFu, { 255, 255, 255, 255 }), 1, "blended fill");
    EXPECT_EQ(target.At(0, 1), 0xFF0A141Eu);
    EXPECT_EQ(target.At(6, 1), 0xFF0A141Eu);
    raster.Fill({ 0, 0, 7, 1 }, { 1, 2, 3, 0 }, false); // unblended: even alpha 0 is written
    EXPECT_EQ(target.At(4, 0), 0x00010203u);
}

TEST(SoftRaster, ReadsRgbaBytesAsWellAsArgbWords)
{
    Surface target(5, 1), rgba(5, 1, SDL_PIXELFORMAT_RGBA32);
    auto* bytes = static_cast<Uint8*>(rgba.s->pixels);
    for (int x = 0; x < 5; ++x) {
        bytes[x * 4 + 0] = 200; // red
        bytes[x * 4 + 1] = 10;
        bytes[x * 4 + 2] = 20; // blue
        bytes[x * 4 + 3] = 255;
    }
    SoftRaster raster(target.s);
    raster.Copy(rgba.s, { 0, 0, 5, 1 }, { 0, 0, 5, 1 }, { 255, 255, 255, 255 }, true);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(target.At(x, 0), 0xFFC80A14u);
    raster.Copy(rgba.s, { 0, 0, 5, 1 }, { 0, 0, 3, 1 }, { 255, 255, 255, 255 }, false); // scaled
    EXPECT_EQ(target.At(1, 0), 0xFFC80A14u);
    // A target of another format is refused rather than drawn into wrongly.
    EXPECT_FALSE(SoftRaster().Bind(rgba.s));
}

TEST(SoftRaster, ScaledCopiesFilterInsideTheirSourceRectangleOnly)
{
    // A black-to-white pair of texels framed by red, which must never show.
    Surface source(4, 3), target(9, 5);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.At(x, y) = 0xFFFF0000u;
    source.At(1, 1) = 0xFF000000u;
    source.At(2, 1) = 0xFFFFFFFFu;
    SoftRaster raster(target.s);
    raster.Copy(source.s, { 1, 1, 2, 1 }, { 0, 0, 9, 5 }, { 255, 255, 255, 255 }, false);
    int previous = -1;
    for (int x = 0; x < 9; ++x) {
        const Uint32 p = target.At(x, 2);
        EXPECT_EQ(Channel(p, 16), Channel(p, 8)) << "red leaked in at column " << x;
        EXPECT_GE(Channel(p, 8), previous) << "not a ramp at column " << x;
        previous = Channel(p, 8);
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(target.At(x, y), p) << "rows differ though the source has one";
    }
    EXPECT_EQ(target.At(0, 0), 0xFF000000u); // the ends are the texels themselves
    EXPECT_EQ(target.At(8, 0), 0xFFFFFFFFu);
    // Shrinking and drawing partly off the target stay inside it.
    raster.Copy(source.s, { 0, 0, 4, 3 }, { -3, 3, 5, 4 }, { 255, 255, 255, 255 }, true);
    EXPECT_EQ(Channel(target.At(1, 4), 16), 255);
}

// Bilinear filtering in floating point: target pixel centres mapped into the source rectangle,
// clamped to its outer texel centres; the texel's channels in ARGB order.
Uint32 BilinearReference(Surface& source, bool rgba, const SDL_Rect& from, int tx, int ty, int toW, int toH)
{
    auto texel = [&](int x, int y) {
        const Uint32 p = source.At(from.x + x, from.y + y);
        return rgba ? (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16) : p;
    };
    auto axis = [](int i, int to, int size, int& first, double& weight) {
        const double u = std::clamp((i + 0.5) * size / to - 0.5, 0.0, static_cast<double>(size - 1));
        first = std::min(static_cast<int>(u), std::max(size - 2, 0));
        weight = size > 1 ? u - first : 0;
    };
    int x0 = 0, y0 = 0;
    double wx = 0, wy = 0;
    axis(tx, toW, from.w, x0, wx);
    axis(ty, toH, from.h, y0, wy);
    const int x1 = std::min(x0 + 1, from.w - 1), y1 = std::min(y0 + 1, from.h - 1);
    Uint32 out = 0;
    for (int shift : { 24, 16, 8, 0 }) {
        const double top = Channel(texel(x0, y0), shift) * (1 - wx) + Channel(texel(x1, y0), shift) * wx;
        const double bottom = Channel(texel(x0, y1), shift) * (1 - wx) + Channel(texel(x1, y1), shift) * wx;
        out |= static_cast<Uint32>(std::lround(top * (1 - wy) + bottom * wy)) << shift;
    }
    return out;
}

TEST(SoftRaster, ScaledCopiesMatchBilinearFilteringAtEverySizeAndByteOrder)
{
    // Widths on both sides of the four-sample kernels, up and down, from both byte orders,
    // unblended and blended with a tint, against the same filter in floating point.
    std::mt19937 random(11);
    const SDL_Color tint { 180, 255, 90, 200 };
    for (const bool rgba : { false, true }) {
        Surface source(11, 4, rgba ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 11; ++x)
                source.At(x, y) = random();
        const SDL_Rect from { 1, 1, 9, 3 };
        for (int toW : { 1, 2, 3, 4, 5, 7, 8, 13, 18, 27 }) {
            Surface target(toW, 6), before(toW, 6);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < toW; ++x)
                    before.At(x, y) = target.At(x, y) = random();
            SoftRaster raster(target.s);
            raster.Copy(source.s, from, { 0, 0, toW, 3 }, { 255, 255, 255, 255 }, false);
            raster.Copy(source.s, from, { 0, 3, toW, 3 }, tint, true);
            for (int x = 0; x < toW; ++x) {
                for (int y = 0; y < 3; ++y) {
                    const Uint32 texel = BilinearReference(source, rgba, from, x, y, toW, 3);
                    ExpectClose(target.At(x, y), texel, 2, "scaled texel");
                    ExpectClose(target.At(x, y + 3), Reference(before.At(x, y + 3), texel, tint), 3, "scaled blend");
                }
            }
        }
    }
}

TEST(SoftRaster, TrianglesSharingAnEdgeCoverEachPixelOnce)
{
    // A square of half-alpha white as two triangles over black: a pixel drawn twice would be
    // lighter than the rest.
    Surface target(16, 16);
    SDL_FillRect(target.s, nullptr, 0xFF000000u);
    SoftRaster raster(target.s);
    const SDL_Color half { 255, 255, 255, 128 };
    const SDL_Vertex v[6] = {
        { { 2, 2 }, half, {} },
        { { 14.3f, 2 }, half, {} },
        { { 14.3f, 13.7f }, half, {} },
        { { 2, 2 }, half, {} },
        { { 14.3f, 13.7f }, half, {} },
        { { 2, 13.7f }, half, {} },
    };
    raster.Triangles(nullptr, v);
    int covered = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int g = Channel(target.At(x, y), 8);
            const bool inside = x + 0.5f > 2 && x + 0.5f < 14.3f && y + 0.5f > 2 && y + 0.5f < 13.7f;
            EXPECT_EQ(g, inside ? 128 : 0) << "pixel " << x << "," << y;
            covered += g > 0;
        }
    EXPECT_EQ(covered, 12 * 12);
}

TEST(SoftRaster, TexturedTrianglesSampleTheirTexelsAndTintThem)
{
    Surface texture(2, 2), target(20, 20);
    texture.At(0, 0) = 0xFFFF0000u;
    texture.At(1, 0) = 0xFF00FF00u;
    texture.At(0, 1) = 0xFF0000FFu;
    texture.At(1, 1) = 0xFFFFFFFFu;
    SDL_FillRect(target.s, nullptr, 0xFF000000u);
    SoftRaster raster(target.s);
    const SDL_Color white { 255, 255, 255, 255 }, dim { 128, 128, 128, 255 };
    const SDL_Vertex quad[6] = {
        { { 0, 0 }, white, { 0, 0 } },
        { { 20, 0 }, white, { 1, 0 } },
        { { 20, 20 }, white, { 1, 1 } },
        { { 0, 0 }, dim, { 0, 0 } },
        { { 20, 20 }, dim, { 1, 1 } },
        { { 0, 20 }, dim, { 0, 1 } },
    };
    raster.Triangles(texture.s, quad);
    EXPECT_EQ(target.At(17, 2), 0xFF00FF00u); // upper right: green, full
    EXPECT_EQ(target.At(6, 2), 0xFFFF0000u); // above the diagonal: red, full
    ExpectClose(target.At(2, 6), 0xFF800000u, 1, "below the diagonal: red at half");
    ExpectClose(target.At(2, 17), 0xFF000080u, 1, "lower left: blue at half"); // below: dimmed
    // Off the target and degenerate triangles draw nothing and do not fail.
    const SDL_Vertex off[6] = {
        { { -50, -50 }, white, {} },
        { { -10, -50 }, white, {} },
        { { -10, -10 }, white, {} },
        { { 5, 5 }, white, {} },
        { { 5, 5 }, white, {} },
        { { 9, 9 }, white, {} },
    };
    raster.Triangles(nullptr, off);
    EXPECT_EQ(target.At(6, 2), 0xFFFF0000u);
    ExpectClose(target.At(5, 6), 0xFF800000u, 1, "untouched by the degenerate triangle");
}

TEST(SoftRaster, FarOffAndBrokenGeometryDrawsNothingWrong)
{
    // Widgets animated far off screen, to a huge size or to NaN must neither fail nor draw
    // outside what they cover.
    Surface target(8, 8), texture(2, 2);
    SDL_FillRect(target.s, nullptr, 0xFF000000u);
    SDL_FillRect(texture.s, nullptr, 0xFFFFFFFFu);
    SoftRaster raster(target.s);
    const float huge = 3e30f, nan = std::nanf("");
    const SDL_Color white { 255, 255, 255, 255 };
    const SDL_Vertex broken[9] = {
        { { nan, 1 }, white, {} },
        { { 5, 5 }, white, {} },
        { { 1, 5 }, white, {} },
        { { -huge, -huge }, white, { 0, 0 } },
        { { huge, -huge }, white, { 1, 0 } },
        { { 4, 1e-30f }, white, { 1, 1 } },
        { { 1e9f, 1e9f }, white, {} },
        { { 1e9f + 1, 1e9f }, white, {} },
        { { 1e9f, 1e9f + 1 }, white, {} },
    };
    raster.Triangles(nullptr, std::span<const SDL_Vertex>(broken, 3));
    raster.Triangles(texture.s, std::span<const SDL_Vertex>(broken + 3, 3));
    raster.Triangles(nullptr, std::span<const SDL_Vertex>(broken + 6, 3));
    EXPECT_EQ(target.At(6, 6), 0xFF000000u); // below the huge triangle's lowest corner
    // A copy onto a rectangle reaching far past the target fills only the target's part.
    raster.Copy(texture.s, { 0, 0, 2, 2 }, { 6, 6, 1 << 30, 1 << 30 }, { 255, 0, 0, 255 }, false);
    EXPECT_EQ(target.At(7, 7), 0xFFFF0000u);
    EXPECT_EQ(target.At(5, 7), 0xFF000000u);
}
