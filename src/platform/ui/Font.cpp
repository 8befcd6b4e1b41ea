// Font faces: metrics from an unhinted FreeType face at the reference size, rounded to whole
// units the way SDL_ttf rounds them and cached per face; glyph surfaces rasterised on request
// through a second FreeType face and cropped to their ink.
#include "platform/ui/Font.h"

#include "platform/log/Log.h"
#include "platform/resources/Resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace quill {

namespace {

struct FaceState {
    std::string path;
    void* bytes = nullptr; // the face file, mapped read-only (munmap)
    size_t byteCount = 0;
    FT_Face reference = nullptr; // at ReferenceSize, for metrics (loaded unhinted)
    int notdefLoads = -1; // whether the missing-glyph glyph loads (kerning asks); -1 not yet known
    FT_Face raster = nullptr; // over the same bytes, resized to each request
    int rasterSize = 0;
    bool rasterFailed = false; // logged once; retried after Shutdown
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
    // The FreeType faces read the bytes in place: they go before them.
    if (f.raster) FT_Done_Face(f.raster);
    if (f.reference) FT_Done_Face(f.reference);
    f.raster = nullptr;
    f.rasterSize = 0;
    f.rasterFailed = false;
    f.reference = nullptr;
    f.notdefLoads = -1;
    if (f.bytes) munmap(f.bytes, f.byteCount);
    f.bytes = nullptr;
    f.byteCount = 0;
}

// Maps a face file read-only: the faces read only the tables they use, straight from the page
// cache, instead of copying megabytes of font at start-up. False with the reason in error.
bool MapFile(const std::string& path, FaceState& f, std::string& error)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st { };
    bool ok = fstat(fd, &st) == 0;
    if (!ok) error = std::strerror(errno);
    if (ok && (st.st_size <= 0 || st.st_size >= (1 << 30))) {
        error = "not a font file of a usable size";
        ok = false;
    }
    void* bytes = ok ? mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (ok && bytes == MAP_FAILED) {
        error = std::strerror(errno);
        ok = false;
    }
    close(fd);
    if (!ok) return false;
    f.bytes = bytes;
    f.byteCount = static_cast<size_t>(st.st_size);
    return true;
}

struct FontState {
    std::array<FaceState, FontFaceCount> faces;
    FT_Library freeType = nullptr; // our own, for every face; none until the first opens
    bool freeTypeFailed = false;

    ~FontState() { CloseAll(); }

    // Close what is open, so a leak checker sees a clean exit.
    void CloseAll()
    {
        for (FaceState& f : faces)
            CloseFonts(f);
        if (freeType) FT_Done_FreeType(freeType);
        freeType = nullptr;
        freeTypeFailed = false;
    }
};

FontState& TheFonts()
{
    static FontState state;
    return state;
}

// A face's file: the one a test set, else the app's own in the assets folder (made from Debian's
// DejaVu Sans by tools/make-fonts.sh), found when first asked for, after the host set the root.
const std::string& FacePathOf(int index)
{
    static constexpr const char* Files[FontFaceCount]
        = { "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf" };
    FaceState& f = TheFonts().faces[index];
    if (f.path.empty()) f.path = (Resources::Root() / "fonts" / Files[index]).string();
    return f.path;
}

const GlyphMetrics EmptyGlyph {};

// FreeType's own words for its errors, from its error list: a build without error strings
// (FT_Error_String gives none there) still names what went wrong.
struct FreeTypeErrorText {
    int code;
    const char* text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) { v, s },
#define FT_ERROR_START_LIST
#define FT_ERROR_END_LIST
constexpr FreeTypeErrorText FreeTypeErrorTexts[] = {
#include FT_ERRORS_H
};

std::string FreeTypeError(FT_Error error)
{
    for (const FreeTypeErrorText& e : FreeTypeErrorTexts)
        if (e.code == error) return e.text;
    return "FreeType error " + std::to_string(error);
}

bool EnsureFreeType()
{
    FontState& s = TheFonts();
    if (s.freeType) return true;
    if (s.freeTypeFailed) return false;
    if (const FT_Error e = FT_Init_FreeType(&s.freeType)) {
        Log::Error("Font: FreeType did not start: " + FreeTypeError(e));
        s.freeType = nullptr;
        s.freeTypeFailed = true;
        return false;
    }
    return true;
}

// The layout's numbers are the ones SDL_ttf gives for a face opened at the reference size with
// hinting off, so that text measures as it always has. These are its choices: 26.6 values to
// whole units by flooring (a ceiling is the floor of the value plus 63), unhinted loads, the size
// as a point size at FreeType's default 72 dpi, and its order of preferred charmaps.
constexpr FT_Int32 ReferenceLoad = FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING;

int Floor26(FT_Pos x) { return static_cast<int>((x & -64) / 64); }
int Ceil26(FT_Pos x) { return Floor26(x + 63); }

// UCS-4 Unicode first, then the other Unicode and symbol maps; else FreeType's own choice.
void SelectCharmap(FT_Face face)
{
    auto find = [face](auto wanted) -> FT_CharMap {
        for (int i = 0; i < face->num_charmaps; ++i)
            if (wanted(face->charmaps[i]->platform_id, face->charmaps[i]->encoding_id)) return face->charmaps[i];
        return nullptr;
    };
    FT_CharMap map = find([](int platform, int encoding) { return platform == 3 && encoding == 10; });
    if (!map)
        map = find([](int platform, int encoding) {
            return (platform == 3 && (encoding == 1 || encoding == 0)) || (platform == 2 && encoding == 1)
                || platform == 0;
        });
    if (map) FT_Set_Charmap(face, map); // on failure the default map stays
}

// Sizes the reference face and sets the face's ascent, descent and line height; an outline face
// takes the reference size in points, a bitmap-only face the last of its fixed sizes.
FT_Error SizeReference(FaceState& f)
{
    const FT_Face face = f.reference;
    int ascent = 0, descent = 0, lineSkip = 0;
    if (FT_IS_SCALABLE(face)) {
        if (const FT_Error e = FT_Set_Char_Size(face, 0, Font::ReferenceSize * 64, 0, 0)) return e;
        const FT_Fixed scale = face->size->metrics.y_scale;
        ascent = Ceil26(FT_MulFix(face->ascender, scale));
        descent = Ceil26(FT_MulFix(face->descender, scale));
        lineSkip = Ceil26(FT_MulFix(face->height, scale));
    } else {
        if (face->num_fixed_sizes <= 0) return FT_Err_Invalid_Pixel_Size;
        if (const FT_Error e = FT_Select_Size(face, std::min(Font::ReferenceSize, face->num_fixed_sizes - 1))) return e;
        ascent = Ceil26(face->size->metrics.ascender);
        descent = Ceil26(face->size->metrics.descender);
        lineSkip = Ceil26(face->size->metrics.height);
    }
    const float scale = 1.0f / static_cast<float>(Font::ReferenceSize);
    f.ascent = static_cast<float>(ascent) * scale;
    f.descent = static_cast<float>(descent) * scale;
    f.lineHeight = static_cast<float>(lineSkip) * scale;
    return 0;
}

// The face's state when it opened, else null.
FaceState* Open(int index)
{
    FaceState& f = TheFonts().faces[index];
    if (f.opened) return &f;
    if (f.failed || !EnsureFreeType()) return nullptr;
    std::string error;
    bool ok = MapFile(FacePathOf(index), f, error);
    if (ok) {
        // Over the bytes in memory: the rendering face opens over them too, parsing no file again,
        // and FreeType reads without a system call per table.
        FT_Error e = FT_New_Memory_Face(TheFonts().freeType, static_cast<const FT_Byte*>(f.bytes),
            static_cast<FT_Long>(f.byteCount), 0, &f.reference);
        if (e) {
            f.reference = nullptr;
        } else {
            SelectCharmap(f.reference);
            e = SizeReference(f);
        }
        if (e) {
            error = FreeTypeError(e);
            ok = false;
        }
    }
    if (!ok) {
        Log::Error("Font: cannot open '" + f.path + "': " + error);
        CloseFonts(f);
        f.failed = true;
        return nullptr;
    }
    f.opened = true;
    return &f;
}

FaceState* Usable(FontFace face)
{
    if (FaceState* f = Open(static_cast<int>(face))) return f;
    return Open(0);
}

// A glyph the face maps the character to, measured unhinted; not provided (all zero) when the
// face has none or it does not load.
GlyphMetrics Measure(FaceState& f, char32_t cp)
{
    GlyphMetrics m;
    const FT_UInt index = FT_Get_Char_Index(f.reference, cp);
    if (index == 0 || FT_Load_Glyph(f.reference, index, ReferenceLoad) != 0) return m;
    const FT_GlyphSlot slot = f.reference->glyph;
    // The ink box is the bitmap box FreeType sets at load; a glyph it leaves at all zero takes the
    // box of its outline metrics instead.
    int left = slot->bitmap_left, top = slot->bitmap_top;
    int width = static_cast<int>(slot->bitmap.width), rows = static_cast<int>(slot->bitmap.rows);
    if (left == 0 && top == 0 && width == 0 && rows == 0) {
        const FT_Glyph_Metrics& g = slot->metrics;
        const int minX = Floor26(g.horiBearingX), maxX = Ceil26(g.horiBearingX + g.width);
        const int maxY = Floor26(g.horiBearingY), minY = maxY - Ceil26(g.height);
        left = minX;
        top = maxY;
        width = maxX - minX;
        rows = maxY - minY;
    }
    const float scale = 1.0f / static_cast<float>(Font::ReferenceSize);
    m.advance = static_cast<float>(Ceil26(static_cast<int>(slot->metrics.horiAdvance))) * scale;
    m.minX = static_cast<float>(left) * scale;
    m.maxX = static_cast<float>(left + width) * scale;
    m.minY = static_cast<float>(top - rows) * scale;
    m.maxY = static_cast<float>(top) * scale;
    m.provided = true;
    return m;
}

const GlyphMetrics& Cached(FaceState& f, char32_t cp)
{
    if (cp < 128) {
        if (!f.asciiDone[cp]) {
            f.ascii[cp] = Measure(f, cp);
            f.asciiDone[cp] = true;
        }
        return f.ascii[cp];
    }
    auto it = f.other.find(cp);
    if (it == f.other.end()) it = f.other.emplace(cp, Measure(f, cp)).first;
    return it->second;
}

// Kerning in whole units at the reference size. Both glyphs are loaded first (a character the
// face lacks stands for the missing-glyph glyph) and either failing gives -1; a byte order mark
// on either side gives 0.
int ReferenceKerning(FaceState& f, char32_t left, char32_t right)
{
    if (left == 0xFEFF || left == 0xFFFE || right == 0xFEFF || right == 0xFFFE) return 0;
    const FT_UInt leftIndex = FT_Get_Char_Index(f.reference, left);
    const FT_UInt rightIndex = FT_Get_Char_Index(f.reference, right);
    auto loads = [&](char32_t cp, FT_UInt index) {
        if (index != 0) return Cached(f, cp).provided;
        if (f.notdefLoads < 0) f.notdefLoads = FT_Load_Glyph(f.reference, 0, ReferenceLoad) == 0 ? 1 : 0;
        return f.notdefLoads == 1;
    };
    if (!loads(right, rightIndex) || !loads(left, leftIndex)) return -1;
    FT_Vector delta {};
    if (FT_Get_Kerning(f.reference, leftIndex, rightIndex, FT_KERNING_DEFAULT, &delta) != 0) return -1;
    return static_cast<int>(delta.x >> 6);
}

// The face's FreeType face at the pixel size, opened over the bytes already in memory; null
// (with one error line naming the file) when it does not open or size.
FT_Face RasterFace(FaceState& f, int pixelSize)
{
    FontState& s = TheFonts();
    if (!f.raster) {
        if (f.rasterFailed || !EnsureFreeType()) return nullptr;
        const FT_Error e = FT_New_Memory_Face(
            s.freeType, static_cast<const FT_Byte*>(f.bytes), static_cast<FT_Long>(f.byteCount), 0, &f.raster);
        if (e) {
            Log::Error("Font: cannot open '" + f.path + "' for glyphs: " + FreeTypeError(e));
            f.raster = nullptr;
            f.rasterFailed = true;
            return nullptr;
        }
    }
    if (f.rasterSize != pixelSize) {
        if (const FT_Error e = FT_Set_Pixel_Sizes(f.raster, 0, static_cast<FT_UInt>(pixelSize))) {
            Log::Error(
                "Font: cannot size '" + f.path + "' to " + std::to_string(pixelSize) + " px: " + FreeTypeError(e));
            f.rasterSize = 0;
            return nullptr;
        }
        f.rasterSize = pixelSize;
    }
    return f.raster;
}

// A white ARGB8888 surface of the bitmap's rows and columns that carry coverage; null when none
// do. `levels` is the bitmap's number of gray levels (256 for FreeType's normal rendering).
SDL_Surface* CroppedSurface(const FT_Bitmap& bitmap, int levels)
{
    const int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
    if (w <= 0 || h <= 0 || !bitmap.buffer || levels < 2) return nullptr;
    const int stride = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
    // A negative pitch stores the rows bottom up.
    auto row
        = [&](int y) { return bitmap.buffer + static_cast<std::ptrdiff_t>(bitmap.pitch < 0 ? h - 1 - y : y) * stride; };
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const unsigned char* r = row(y);
        int first = 0;
        while (first < w && r[first] == 0)
            ++first;
        if (first == w) continue;
        int last = w - 1;
        while (r[last] == 0)
            --last;
        x0 = std::min(x0, first), x1 = std::max(x1, last);
        y0 = std::min(y0, y), y1 = y;
    }
    if (x1 < 0) return nullptr;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, x1 - x0 + 1, y1 - y0 + 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_LockSurface(out);
    for (int y = y0; y <= y1; ++y) {
        const unsigned char* r = row(y) + x0;
        auto* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + (y - y0) * out->pitch);
        for (int x = 0; x <= x1 - x0; ++x) {
            const Uint32 a = levels == 256
                ? r[x]
                : (static_cast<Uint32>(r[x]) * 255 + (levels - 1) / 2) / static_cast<Uint32>(levels - 1);
            dst[x] = (a << 24) | 0x00FFFFFFu;
        }
    }
    SDL_UnlockSurface(out);
    SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_BLEND);
    return out;
}

} // namespace

bool Font::Available() { return Open(0) != nullptr; }

FontFace Font::Resolve(FontFace face)
{
    if (Open(static_cast<int>(face))) return face;
    return FontFace::Regular;
}

const std::string& Font::FacePath(FontFace face) { return FacePathOf(static_cast<int>(face)); }

void Font::SetFacePath(FontFace face, std::string path)
{
    FaceState& f = TheFonts().faces[static_cast<int>(face)];
    f.path = std::move(path);
    f.failed = false;
}

const GlyphMetrics& Font::Glyph(FontFace face, char32_t cp)
{
    FaceState* f = Usable(face);
    return f ? Cached(*f, cp) : EmptyGlyph;
}

char32_t Font::Drawable(FontFace face, char32_t cp)
{
    if (Glyph(face, cp).provided) return cp;
    if (Glyph(face, 0xFFFD).provided) return 0xFFFD;
    return U'?';
}

float Font::Kerning(FontFace face, char32_t left, char32_t right)
{
    FaceState* f = Usable(face);
    if (!f) return 0;
    const std::uint64_t key = (static_cast<std::uint64_t>(left) << 32) | right;
    auto it = f->kerning.find(key);
    if (it == f->kerning.end()) {
        if (f->kerning.size() >= 65536) f->kerning.clear(); // any text can ask for new pairs; keep the cache bounded
        const int k = ReferenceKerning(*f, left, right);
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
    if (!f || pixelSize <= 0 || pixelSize > 4096) return nullptr;
    const char32_t drawn = Drawable(face, cp);
    // One FreeType face per face, set to each size asked for (the atlas asks for each glyph and
    // size once, so the size seldom changes back and forth). The glyph is loaded once, by index,
    // with normal hinting, and rendered as 8-bit coverage.
    FT_Face ft = RasterFace(*f, pixelSize);
    if (!ft) return nullptr;
    const FT_UInt index = FT_Get_Char_Index(ft, drawn);
    FT_Error e = FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
    if (!e && ft->glyph->format != FT_GLYPH_FORMAT_BITMAP) e = FT_Render_Glyph(ft->glyph, FT_RENDER_MODE_NORMAL);
    if (e) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(drawn));
        Log::Error("Font: cannot render " + std::string(code) + " of '" + f->path + "' at " + std::to_string(pixelSize)
            + " px: " + FreeTypeError(e));
        return nullptr;
    }
    const FT_Bitmap& bitmap = ft->glyph->bitmap;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return CroppedSurface(bitmap, bitmap.num_grays);
    // Embedded bitmaps may come in other depths: bring them to one byte per pixel first.
    FT_Bitmap gray;
    FT_Bitmap_Init(&gray);
    SDL_Surface* out = nullptr;
    if (FT_Bitmap_Convert(TheFonts().freeType, &bitmap, &gray, 1) == 0) out = CroppedSurface(gray, gray.num_grays);
    FT_Bitmap_Done(TheFonts().freeType, &gray);
    return out;
}

void Font::Shutdown()
{
    FontState& s = TheFonts();
    s.CloseAll();
    for (FaceState& f : s.faces) {
        f.opened = false;
        f.failed = false;
        f.other.clear();
        f.kerning.clear();
        f.asciiDone.fill(false);
    }
}

} // namespace quill
