// Glyph atlas pages: each glyph is converted to ARGB8888 and uploaded into its slot once.
#include "host/render/GlyphAtlas.h"

#include "platform/log/Log.h"
#include "platform/log/Trace.h"

#include <cstring>
#include <sys/mman.h>

namespace quill {

namespace {
constexpr size_t PageBytes = size_t(GlyphAtlas::PageSize) * GlyphAtlas::PageSize * 4;

// A surface page's memory straight from the kernel: zero pages that are only made as glyphs
// land in them. (calloc would clear all 4 MB whenever the allocator hands back used memory.)
void* MapPage()
{
    void* p = mmap(nullptr, PageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
} // namespace

GlyphAtlas::GlyphAtlas(SDL_Renderer* renderer, Rasterizer rasterizer)
    : _renderer(renderer)
    , _rasterizer(std::move(rasterizer))
{
}

GlyphAtlas::~GlyphAtlas() { Clear(); }

void GlyphAtlas::Clear()
{
    for (Page& p : _pages) {
        if (p.texture) SDL_DestroyTexture(p.texture);
        if (p.surface) {
            void* pixels = p.surface->pixels;
            SDL_FreeSurface(p.surface);
            munmap(pixels, PageBytes);
        }
    }
    _pages.clear();
    _glyphs.clear();
}

void GlyphAtlas::UseSurfaces(bool on)
{
    if (on == _surfaces) return;
    Clear();
    _surfaces = on;
}

std::uint64_t GlyphAtlas::Key(int face, char32_t codepoint, int pixelSize)
{
    return (static_cast<std::uint64_t>(face & 0xff) << 56) | (static_cast<std::uint64_t>(pixelSize & 0xffff) << 40)
        | static_cast<std::uint64_t>(codepoint & 0x1fffff);
}

const AtlasGlyph& GlyphAtlas::Get(int face, char32_t codepoint, int pixelSize)
{
    const std::uint64_t key = Key(face, codepoint, pixelSize);
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;
    Trace::Phase phase("draw: new glyphs");
    AtlasGlyph glyph;
    if (SDL_Surface* surface = _rasterizer ? _rasterizer(face, codepoint, pixelSize) : nullptr) {
        if (!Place(surface, glyph)) glyph = {};
        SDL_FreeSurface(surface);
    }
    return _glyphs.emplace(key, glyph).first->second;
}

bool GlyphAtlas::Place(SDL_Surface* glyph, AtlasGlyph& out)
{
    const int w = glyph->w, h = glyph->h;
    if (w <= 0 || h <= 0) return false;
    if (w + 2 > PageSize || h + 2 > PageSize) {
        Log::Error(
            "GlyphAtlas: glyph of " + std::to_string(w) + "x" + std::to_string(h) + " pixels is larger than a page");
        return false;
    }
    // One pixel of space around each glyph so filtering never bleeds between neighbours.
    Page* page = _pages.empty() ? nullptr : &_pages.back();
    if (page && page->penX + w + 1 > PageSize) {
        page->shelfY += page->shelfHeight + 1;
        page->shelfHeight = 0;
        page->penX = 1;
    }
    if (!page || page->shelfY + h + 1 > PageSize) {
        Page fresh { nullptr, nullptr, 1, 0, 1 };
        if (_surfaces) {
            void* pixels = MapPage();
            fresh.surface = pixels ? SDL_CreateRGBSurfaceWithFormatFrom(
                                pixels, PageSize, PageSize, 32, PageSize * 4, SDL_PIXELFORMAT_ARGB8888)
                                   : nullptr;
            if (!fresh.surface) {
                if (pixels) munmap(pixels, PageBytes);
                Log::Error(std::string("GlyphAtlas: cannot create a page: ") + SDL_GetError());
                return false;
            }
        } else {
            fresh.texture
                = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, PageSize, PageSize);
            if (!fresh.texture) {
                Log::Error(std::string("GlyphAtlas: cannot create a page: ") + SDL_GetError());
                return false;
            }
            SDL_SetTextureBlendMode(fresh.texture, SDL_BLENDMODE_BLEND);
            // No clearing of the whole page (4 MB, a noticeable part of start-up): each glyph is
            // uploaded with its transparent margin, and nothing else is ever sampled.
        }
        _pages.push_back(fresh);
        page = &_pages.back();
    }
    SDL_Surface* argb = glyph->format->format == SDL_PIXELFORMAT_ARGB8888
        ? glyph
        : SDL_ConvertSurfaceFormat(glyph, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    SDL_Rect slot { page->penX, page->shelfY, w, h };
    SDL_LockSurface(argb);
    auto source = [&](int y) { return static_cast<const Uint8*>(argb->pixels) + y * argb->pitch; };
    if (page->surface) {
        // The page started zeroed and slots never overlap: the margin is already clear.
        for (int y = 0; y < h; ++y) {
            std::memcpy(static_cast<Uint8*>(page->surface->pixels)
                    + static_cast<size_t>(slot.y + y) * page->surface->pitch + slot.x * 4,
                source(y), static_cast<size_t>(w) * 4);
        }
    } else {
        SDL_Rect padded { slot.x - 1, slot.y - 1, w + 2, h + 2 };
        _padding.assign(static_cast<size_t>(padded.w) * padded.h, 0);
        for (int y = 0; y < h; ++y)
            std::memcpy(&_padding[static_cast<size_t>(y + 1) * padded.w + 1], source(y), static_cast<size_t>(w) * 4);
        SDL_UpdateTexture(page->texture, &padded, _padding.data(), padded.w * 4);
    }
    SDL_UnlockSurface(argb);
    if (argb != glyph) SDL_FreeSurface(argb);
    page->penX += w + 1;
    if (h > page->shelfHeight) page->shelfHeight = h;
    out.texture = page->texture;
    out.pixels = page->surface;
    out.source = slot;
    return true;
}

} // namespace quill
