// Font faces through SDL2_ttf: metrics cached per face at the reference size, glyph surfaces
// rendered on request and cropped to their ink.
#include "platform/ui/Font.h"

#include "platform/log/Log.h"

#include <SDL_ttf.h>

#include <array>
#include <unordered_map>

namespace quill {

namespace {

struct FaceState {
    std::string path;
    void* bytes = nullptr;                         // the face file, read once (SDL_free)
    size_t byteCount = 0;
    TTF_Font* reference = nullptr;                 // at ReferenceSize, unhinted, for metrics
    TTF_Font* render = nullptr;                    // hinted, resized to each request
    int renderSize = 0;
    std::array<GlyphMetrics, 128> ascii {};
    std::array<bool, 128> asciiDone {};
    std::unordered_map<char32_t, GlyphMetrics> other;
    std::unordered_map<std::uint64_t, float> kerning;
    float ascent = 0, descent = 0, lineHeight = 0;
    bool opened = false;
    bool failed = false;
};

void CloseFonts(FaceState& f)
{
    if (f.render)
        TTF_CloseFont(f.render);
    if (f.reference)
        TTF_CloseFont(f.reference);
    f.render = nullptr;
    f.reference = nullptr;
    f.renderSize = 0;
    SDL_free(f.bytes);
    f.bytes = nullptr;
    f.byteCount = 0;
}

// A font over the face's bytes in memory: opening a second size parses no file again and
// FreeType reads without a system call per table.
TTF_Font* OpenFromBytes(const FaceState& f, int size)
{
    SDL_RWops* rw = SDL_RWFromConstMem(f.bytes, static_cast<int>(f.byteCount));
    return rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
}

struct State {
    std::array<FaceState, FontFaceCount> faces;
    bool ttfReady = false;
    bool ttfFailed = false;

    ~State()
    {
        // Close what is open and give back our share of SDL_ttf, so a leak checker sees a clean
        // exit; the library stays up for anyone else who started it.
        for (FaceState& f : faces)
            CloseFonts(f);
        if (ttfReady)
            TTF_Quit();
    }

    State()
    {
        const std::string dir = "/usr/share/fonts/truetype/dejavu/";
        faces[0].path = dir + "DejaVuSans.ttf";
        faces[1].path = dir + "DejaVuSans-Bold.ttf";
        faces[2].path = dir + "DejaVuSans-Oblique.ttf";
        faces[3].path = dir + "DejaVuSans-BoldOblique.ttf";
    }
};

State& S()
{
    static State state;
    return state;
}

const GlyphMetrics EmptyGlyph {};

bool EnsureTtf()
{
    State& s = S();
    if (s.ttfReady)
        return true;
    if (s.ttfFailed)
        return false;
    // Our own reference: whoever else starts and stops SDL_ttf cannot pull it from under our faces.
    if (TTF_Init() != 0) {
        Log::Error(std::string("Font: SDL_ttf did not start: ") + TTF_GetError());
        s.ttfFailed = true;
        return false;
    }
    s.ttfReady = true;
    return true;
}

// The face's state when it opened, else null.
FaceState* Open(int index)
{
    FaceState& f = S().faces[index];
    if (f.opened)
        return &f;
    if (f.failed || !EnsureTtf())
        return nullptr;
    f.bytes = SDL_LoadFile(f.path.c_str(), &f.byteCount);
    const bool read = f.bytes && f.byteCount > 0 && f.byteCount < (1u << 30);
    f.reference = read ? OpenFromBytes(f, Font::ReferenceSize) : nullptr;
    if (!f.reference) {
        Log::Error("Font: cannot open '" + f.path + "': " + (read ? TTF_GetError() : SDL_GetError()));
        CloseFonts(f);
        f.failed = true;
        return nullptr;
    }
    TTF_SetFontHinting(f.reference, TTF_HINTING_NONE);
    const float scale = 1.0f / static_cast<float>(Font::ReferenceSize);
    f.ascent = static_cast<float>(TTF_FontAscent(f.reference)) * scale;
    f.descent = static_cast<float>(TTF_FontDescent(f.reference)) * scale;
    f.lineHeight = static_cast<float>(TTF_FontLineSkip(f.reference)) * scale;
    f.opened = true;
    return &f;
}

FaceState* Usable(FontFace face)
{
    if (FaceState* f = Open(static_cast<int>(face)))
        return f;
    return Open(0);
}

GlyphMetrics Measure(FaceState& f, char32_t cp)
{
    GlyphMetrics m;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (!TTF_GlyphIsProvided32(f.reference, cp))
        return m;
    if (TTF_GlyphMetrics32(f.reference, cp, &minx, &maxx, &miny, &maxy, &advance) != 0)
        return m;
    const float scale = 1.0f / static_cast<float>(Font::ReferenceSize);
    m.advance = static_cast<float>(advance) * scale;
    m.minX = static_cast<float>(minx) * scale;
    m.maxX = static_cast<float>(maxx) * scale;
    m.minY = static_cast<float>(miny) * scale;
    m.maxY = static_cast<float>(maxy) * scale;
    m.provided = true;
    return m;
}

} // namespace

bool Font::Available()
{
    return Open(0) != nullptr;
}

FontFace Font::Resolve(FontFace face)
{
    if (Open(static_cast<int>(face)))
        return face;
    return FontFace::Regular;
}

const std::string& Font::FacePath(FontFace face)
{
    return S().faces[static_cast<int>(face)].path;
}

void Font::SetFacePath(FontFace face, std::string path)
{
    FaceState& f = S().faces[static_cast<int>(face)];
    f.path = std::move(path);
    f.failed = false;
}

const GlyphMetrics& Font::Glyph(FontFace face, char32_t cp)
{
    FaceState* f = Usable(face);
    if (!f)
        return EmptyGlyph;
    if (cp < 128) {
        if (!f->asciiDone[cp]) {
            f->ascii[cp] = Measure(*f, cp);
            f->asciiDone[cp] = true;
        }
        return f->ascii[cp];
    }
    auto it = f->other.find(cp);
    if (it == f->other.end())
        it = f->other.emplace(cp, Measure(*f, cp)).first;
    return it->second;
}

char32_t Font::Drawable(FontFace face, char32_t cp)
{
    if (Glyph(face, cp).provided)
        return cp;
    if (Glyph(face, 0xFFFD).provided)
        return 0xFFFD;
    return U'?';
}

float Font::Kerning(FontFace face, char32_t left, char32_t right)
{
    FaceState* f = Usable(face);
    if (!f)
        return 0;
    const std::uint64_t key = (static_cast<std::uint64_t>(left) << 32) | right;
    auto it = f->kerning.find(key);
    if (it == f->kerning.end()) {
        if (f->kerning.size() >= 65536)
            f->kerning.clear(); // any text can ask for new pairs; keep the cache bounded
        const int k = TTF_GetFontKerningSizeGlyphs32(f->reference, left, right);
        it = f->kerning.emplace(key, static_cast<float>(k) / static_cast<float>(ReferenceSize)).first;
    }
    return it->second;
}

float Font::Ascent(FontFace face)
{
    FaceState* f = Usable(face);
    return f ? f->ascent : 0.0f;
}

float Font::Descent(FontFace face)
{
    FaceState* f = Usable(face);
    return f ? f->descent : 0.0f;
}

float Font::LineHeight(FontFace face)
{
    FaceState* f = Usable(face);
    return f ? f->lineHeight : 0.0f;
}

SDL_Surface* Font::RenderGlyph(FontFace face, char32_t cp, int pixelSize)
{
    FaceState* f = Usable(face);
    if (!f || pixelSize <= 0 || pixelSize > 4096)
        return nullptr;
    // One rendering font per face, opened once and set to each size asked for (the atlas asks
    // for each glyph and size once, so the size seldom changes back and forth).
    if (!f->render) {
        f->render = OpenFromBytes(*f, pixelSize);
        if (!f->render) {
            Log::Error("Font: cannot open '" + f->path + "' at " + std::to_string(pixelSize) + " px: " + TTF_GetError());
            return nullptr;
        }
        f->renderSize = pixelSize;
    } else if (f->renderSize != pixelSize) {
        if (TTF_SetFontSize(f->render, pixelSize) != 0) {
            Log::Error("Font: cannot size '" + f->path + "' to " + std::to_string(pixelSize) + " px: " + TTF_GetError());
            f->renderSize = 0;
            return nullptr;
        }
        f->renderSize = pixelSize;
    }
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(f->render, Drawable(face, cp), SDL_Color { 255, 255, 255, 255 });
    if (!rendered)
        return nullptr;
    SDL_Surface* argb = rendered;
    if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
        argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
    }
    if (!argb)
        return nullptr;

    // Crop to the rows and columns that carry coverage.
    int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
        for (int x = 0; x < argb->w; ++x)
            if ((row[x] >> 24) != 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    }
    SDL_UnlockSurface(argb);
    if (x1 < 0) {
        SDL_FreeSurface(argb);
        return nullptr;
    }
    SDL_Surface* cropped = SDL_CreateRGBSurfaceWithFormat(0, x1 - x0 + 1, y1 - y0 + 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (cropped) {
        SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
        SDL_Rect from { x0, y0, x1 - x0 + 1, y1 - y0 + 1 };
        SDL_BlitSurface(argb, &from, cropped, nullptr);
        SDL_SetSurfaceBlendMode(cropped, SDL_BLENDMODE_BLEND);
    }
    SDL_FreeSurface(argb);
    return cropped;
}

void Font::Shutdown()
{
    State& s = S();
    for (FaceState& f : s.faces) {
        CloseFonts(f);
        f.opened = false;
        f.failed = false;
        f.other.clear();
        f.kerning.clear();
        f.asciiDone.fill(false);
    }
    if (s.ttfReady) {
        TTF_Quit();
        s.ttfReady = false;
    }
}

} // namespace quill
