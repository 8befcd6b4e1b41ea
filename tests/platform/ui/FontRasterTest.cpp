// Glyph surfaces from the font's own rasteriser: white coverage cropped to the ink, the same
// pixels SDL_ttf draws with normal hinting, empty glyphs and bad sizes as null, the replacement
// glyph for a missing character, and a face file that does not open.
#include "platform/log/Log.h"
#include "platform/ui/Font.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

using namespace quill;

namespace {

struct Pixels {
    int w = 0, h = 0;
    std::vector<Uint32> argb;
    bool operator==(const Pixels&) const = default;
};

// Copies and frees the surface; a cropped copy when crop is set.
Pixels Take(SDL_Surface* s, bool crop = false)
{
    Pixels p;
    if (!s) return p;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    SDL_LockSurface(argb);
    auto at = [&](int x, int y) {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch)[x];
    };
    int x0 = 0, y0 = 0, x1 = argb->w - 1, y1 = argb->h - 1;
    if (crop) {
        x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                if (at(x, y) >> 24)
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    if (x1 >= x0) {
        p.w = x1 - x0 + 1, p.h = y1 - y0 + 1;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                p.argb.push_back(at(x, y));
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return p;
}

int Alpha(const Pixels& p, int x, int y) { return static_cast<int>(p.argb[static_cast<size_t>(y) * p.w + x] >> 24); }

struct Ask {
    FontFace face;
    char32_t cp;
    int size;
};
const Ask Asks[] = { { FontFace::Regular, U'A', 12 }, { FontFace::Bold, U'g', 24 }, { FontFace::Italic, U'Ж', 48 },
    { FontFace::BoldItalic, U'я', 96 }, { FontFace::Regular, U'.', 12 }, { FontFace::Regular, U'Щ', 96 } };

} // namespace

TEST(FontRaster, GlyphsAreWhiteCoverageCroppedToTheirInk)
{
    ASSERT_TRUE(Font::Available());
    for (const Ask& a : Asks) {
        SCOPED_TRACE(
            testing::Message() << "U+" << std::hex << static_cast<unsigned>(a.cp) << std::dec << " at " << a.size);
        const Pixels p = Take(Font::RenderGlyph(a.face, a.cp, a.size));
        ASSERT_GT(p.w, 0);
        EXPECT_TRUE(std::all_of(p.argb.begin(), p.argb.end(), [](Uint32 v) { return (v & 0xFFFFFF) == 0xFFFFFF; }));
        // Every border row and column carries ink.
        int top = 0, bottom = 0, left = 0, right = 0;
        for (int x = 0; x < p.w; ++x)
            top += Alpha(p, x, 0), bottom += Alpha(p, x, p.h - 1);
        for (int y = 0; y < p.h; ++y)
            left += Alpha(p, 0, y), right += Alpha(p, p.w - 1, y);
        EXPECT_GT(top, 0);
        EXPECT_GT(bottom, 0);
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
        // Anti-aliased coverage with a solid inside at sizes large enough to have one: neither
        // one level nor a faint scale.
        const auto [lo, hi] = std::minmax_element(p.argb.begin(), p.argb.end());
        if (a.size >= 24) {
            EXPECT_EQ(*hi >> 24, 255u);
            EXPECT_LT(*lo >> 24, 255u);
        }
        // The ink box of the unhinted metrics, give or take what hinting moves.
        const GlyphMetrics& m = Font::Glyph(a.face, a.cp);
        EXPECT_NEAR(p.w, (m.maxX - m.minX) * a.size, 2.5);
        EXPECT_NEAR(p.h, (m.maxY - m.minY) * a.size, 2.5);
    }
}

TEST(FontRaster, MatchesSdlTtfWithNormalHinting)
{
    ASSERT_TRUE(Font::Available());
    ASSERT_EQ(TTF_Init(), 0);
    for (const Ask& a : Asks) {
        SCOPED_TRACE(
            testing::Message() << "U+" << std::hex << static_cast<unsigned>(a.cp) << std::dec << " at " << a.size);
        TTF_Font* ttf = TTF_OpenFont(Font::FacePath(a.face).c_str(), a.size);
        ASSERT_NE(ttf, nullptr);
        TTF_SetFontHinting(ttf, TTF_HINTING_NORMAL);
        const Pixels want = Take(TTF_RenderGlyph32_Blended(ttf, a.cp, SDL_Color { 255, 255, 255, 255 }), true);
        TTF_CloseFont(ttf);
        const Pixels got = Take(Font::RenderGlyph(a.face, a.cp, a.size));
        ASSERT_EQ(got.w, want.w);
        ASSERT_EQ(got.h, want.h);
        int worst = 0;
        for (int y = 0; y < got.h; ++y)
            for (int x = 0; x < got.w; ++x)
                worst = std::max(worst, std::abs(Alpha(got, x, y) - Alpha(want, x, y)));
        EXPECT_LE(worst, 8);
    }
    TTF_Quit();
}

TEST(FontRaster, EmptyGlyphsAndBadSizesGiveNull)
{
    const Ask nulls[] = { { FontFace::Regular, U' ', 12 }, { FontFace::Bold, U' ', 96 }, { FontFace::Regular, U'a', 0 },
        { FontFace::Regular, U'a', -3 }, { FontFace::Italic, U'a', 4097 } };
    for (const Ask& a : nulls) {
        SCOPED_TRACE(a.size);
        EXPECT_EQ(Font::RenderGlyph(a.face, a.cp, a.size), nullptr);
    }
}

TEST(FontRaster, AMissingCharacterDrawsTheReplacementGlyph)
{
    const char32_t missing = U'\u4E2D'; // no CJK in these faces
    ASSERT_NE(Font::Drawable(FontFace::Regular, missing), missing);
    const Pixels p = Take(Font::RenderGlyph(FontFace::Regular, missing, 40));
    EXPECT_GT(p.w, 0);
    EXPECT_EQ(p, Take(Font::RenderGlyph(FontFace::Regular, Font::Drawable(FontFace::Regular, missing), 40)));
}

TEST(FontRaster, AFaceFileThatDoesNotOpenLogsOnceAndFallsBackToRegular)
{
    quilltest::TempFolder temp("quill-font-raster");
    const auto path = temp / "broken.ttf";
    std::ofstream(path, std::ios::binary) << "not a font at all, only some bytes";
    const std::string kept = Font::FacePath(FontFace::Bold);
    Font::Shutdown();
    Font::SetFacePath(FontFace::Bold, path.string());
    LogCapture log;
    const Pixels bold = Take(Font::RenderGlyph(FontFace::Bold, U'k', 30));
    const Pixels again = Take(Font::RenderGlyph(FontFace::Bold, U'k', 31));
    EXPECT_EQ(Font::Resolve(FontFace::Bold), FontFace::Regular);
    EXPECT_EQ(bold, Take(Font::RenderGlyph(FontFace::Regular, U'k', 30)));
    EXPECT_GT(again.w, 0);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Count(path.string()), 1);
    // FreeType's words for it, not a bare number, on builds without its error strings too.
    EXPECT_EQ(log.Errors()[0].find("FreeType error"), std::string::npos) << log.Errors()[0];
    Font::Shutdown();
    Font::SetFacePath(FontFace::Bold, kept);
}
