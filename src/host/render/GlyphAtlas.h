// Keeps rasterised glyphs in a few large textures so text draws as plain texture copies. Glyphs
// are rasterised white on first use (by the function given at construction, e.g. the UI fonts)
// and tinted at draw time. Pages are 1024 x 1024, filled shelf by shelf; they are SDL textures,
// or surfaces in memory for a painter that draws into a surface itself.
#pragma once

#include <SDL.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quill {

struct AtlasGlyph {
    SDL_Texture* texture = nullptr; // none for glyphs without pixels (a blank)
    SDL_Surface* pixels = nullptr; // the page as a surface, when pages are surfaces
    SDL_Rect source {};
};

class GlyphAtlas {
public:
    // Returns a new surface the atlas takes and frees, or null when there is nothing to draw.
    using Rasterizer = std::function<SDL_Surface*(int face, char32_t codepoint, int pixelSize)>;
    static constexpr int PageSize = 1024;

    GlyphAtlas(SDL_Renderer* renderer, Rasterizer rasterizer);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    const AtlasGlyph& Get(int face, char32_t codepoint, int pixelSize);
    int PageCount() const { return static_cast<int>(_pages.size()); }
    int GlyphCount() const { return static_cast<int>(_glyphs.size()); }
    void Clear(); // drops every page, e.g. after the renderer lost its textures
    void UseSurfaces(bool on); // pages as surfaces instead of textures; a change drops every page

private:
    struct Page {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr;
        int shelfY = 0, shelfHeight = 0, penX = 0;
    };
    static std::uint64_t Key(int face, char32_t codepoint, int pixelSize);
    bool Place(SDL_Surface* glyph, AtlasGlyph& out);

    SDL_Renderer* _renderer = nullptr;
    Rasterizer _rasterizer;
    std::vector<Page> _pages;
    std::unordered_map<std::uint64_t, AtlasGlyph> _glyphs;
    std::vector<Uint32> _padding; // one glyph with its margin, for upload
    bool _surfaces = false;
};

} // namespace quill
