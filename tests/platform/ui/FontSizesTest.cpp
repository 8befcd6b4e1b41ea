// One rendering font per face serves every pixel size: a glyph rendered after other sizes (and
// after the faces were closed and opened again) has the same pixels as the first time.
#include "platform/ui/Font.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace quill;

namespace {
std::vector<Uint32> GlyphPixels(FontFace face, char32_t cp, int size, int& w, int& h)
{
    SDL_Surface* s = Font::RenderGlyph(face, cp, size);
    if (!s) return {};
    w = s->w, h = s->h;
    std::vector<Uint32> out(static_cast<size_t>(w) * h);
    SDL_LockSurface(s);
    for (int y = 0; y < h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * w], static_cast<const Uint8*>(s->pixels) + y * s->pitch,
            static_cast<size_t>(w) * 4);
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return out;
}
} // namespace

TEST(Font, AGlyphKeepsItsPixelsWhateverSizesCameBetween)
{
    Font::Shutdown(); // the first renders are fresh ones, whatever earlier tests asked for
    ASSERT_TRUE(Font::Available());
    struct Ask {
        FontFace face;
        char32_t cp;
        int size;
    };
    const Ask asks[] = { { FontFace::Regular, U'g', 48 }, { FontFace::Bold, U'W', 96 }, { FontFace::Regular, U'g', 13 },
        { FontFace::Italic, U'Ж', 30 } };
    std::vector<std::vector<Uint32>> first;
    std::vector<int> widths, heights;
    for (const Ask& a : asks) {
        int w = 0, h = 0;
        first.push_back(GlyphPixels(a.face, a.cp, a.size, w, h));
        widths.push_back(w), heights.push_back(h);
        ASSERT_FALSE(first.back().empty());
    }
    EXPECT_NE(widths[0], widths[2]); // the sizes really differ
    for (int round = 0; round < 2; ++round) {
        for (size_t k = std::size(asks); k-- > 0;) {
            SCOPED_TRACE(k);
            int w = 0, h = 0;
            EXPECT_EQ(GlyphPixels(asks[k].face, asks[k].cp, asks[k].size, w, h), first[k]);
            EXPECT_EQ(w, widths[k]);
            EXPECT_EQ(h, heights[k]);
        }
        Font::Shutdown(); // the second round starts from closed faces
    }
}
