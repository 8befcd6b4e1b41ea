// Rasterising one glyph surface (regular face) at 12, 24, 48 and 96 px: the time per glyph as the
// atlas asks for it, next to SDL_ttf's single-glyph render of the same glyphs in the same run.
// The glyphs are every Latin, Greek and Cyrillic letter the face has, over a thousand, so that
// SDL_ttf's own glyph cache misses as it does for a glyph asked for the first time.
#include "platform/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

std::vector<char32_t> Glyphs()
{
    std::vector<char32_t> g;
    for (char32_t c = U'!'; c <= U'\u052F'; ++c)
        if (quill::Font::Glyph(quill::FontFace::Regular, c).provided) g.push_back(c);
    return g;
}

void BM_GlyphRaster(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const std::vector<char32_t> glyphs = Glyphs();
    if (glyphs.empty()) state.SkipWithError("no font");
    size_t i = 0;
    for (auto _ : state) {
        SDL_Surface* s = quill::Font::RenderGlyph(quill::FontFace::Regular, glyphs[i], size);
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
        i = (i + 1) % glyphs.size();
    }
}
BENCHMARK(BM_GlyphRaster)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMicrosecond);

// The same glyphs through SDL_ttf with its default (normal) hinting, which shapes the character
// and loads it twice, for comparison.
void BM_GlyphRasterSdlTtf(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const std::vector<char32_t> glyphs = Glyphs();
    TTF_Init();
    // Over the file's bytes in memory, as the font state opens its faces.
    size_t byteCount = 0;
    void* bytes = SDL_LoadFile(quill::Font::FacePath(quill::FontFace::Regular).c_str(), &byteCount);
    SDL_RWops* rw = bytes ? SDL_RWFromConstMem(bytes, static_cast<int>(byteCount)) : nullptr;
    TTF_Font* font = rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
    if (!font) state.SkipWithError("no font");
    size_t i = 0;
    for (auto _ : state) {
        SDL_Surface* s = font ? TTF_RenderGlyph32_Blended(font, glyphs[i], SDL_Color { 255, 255, 255, 255 }) : nullptr;
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
        i = (i + 1) % glyphs.size();
    }
    if (font) TTF_CloseFont(font);
    SDL_free(bytes);
    TTF_Quit();
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
}
BENCHMARK(BM_GlyphRasterSdlTtf)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
