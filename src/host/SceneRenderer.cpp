// The widget tree walk, the text overlay and the texture cache.
#include "host/SceneRenderer.h"

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Font.h"

#include <cmath>

namespace quill {

namespace {
// Next code point of UTF-8 text; broken bytes read as U+FFFD one byte at a time.
char32_t NextCodepoint(std::string_view s, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra > s.size()) return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i]);
        if ((d & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (d & 0x3F);
        ++i;
    }
    return cp;
}
}

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, int screenWidth, int screenHeight)
    : _renderer(renderer)
    , _screenWidth(screenWidth)
    , _screenHeight(screenHeight)
    , _painter(renderer, screenHeight)
    , _atlas(renderer, [](int face, char32_t codepoint, int pixelSize) {
        return Font::RenderGlyph(static_cast<FontFace>(face), codepoint, pixelSize);
    })
{
}

SceneRenderer::~SceneRenderer()
{
    for (auto& [id, t] : _textures) SDL_DestroyTexture(t.texture);
}

SDL_Texture* SceneRenderer::TextureFor(SDL_Surface* surface, std::uint64_t id, std::uint32_t generation)
{
    if (!surface) return nullptr;
    CachedTexture& cached = _textures[id];
    if (cached.texture && cached.generation == generation) return cached.texture;
    if (cached.texture) SDL_DestroyTexture(cached.texture);
    cached.texture = SDL_CreateTextureFromSurface(_renderer, surface);
    cached.generation = generation;
    if (!cached.texture) {
        Log::Error(std::string("Renderer: cannot make a texture of a picture: ") + SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
    return cached.texture;
}

void SceneRenderer::DrawText(std::string_view utf8, Vec2 pen, float pixelSize, Color color)
{
    const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = Font::Drawable(FontFace::Regular, NextCodepoint(utf8, i));
        const GlyphMetrics& m = Font::Glyph(FontFace::Regular, cp);
        const AtlasGlyph& g = _atlas.Get(static_cast<int>(FontFace::Regular), cp, size);
        if (g.texture) {
            const Rect box { pen.x + m.minX * pixelSize, pen.y + m.minY * pixelSize, (m.maxX - m.minX) * pixelSize,
                (m.maxY - m.minY) * pixelSize };
            _painter.Image(g.texture, &g.source, box, color);
        }
        pen.x += m.advance * pixelSize;
    }
}

void SceneRenderer::Draw(Engine& engine)
{
    (void)engine; // the widget walk arrives with the widgets
}

} // namespace quill
