// The widget tree walk, the text overlay and the texture cache.
#include "host/SceneRenderer.h"

#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Texture.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quill {

namespace {
// Next code point of UTF-8 text; broken bytes read as U+FFFD one byte at a time.
char32_t NextCodepoint(std::string_view s, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow, and -1 marks a stray continuation
    // byte. For C3 A9, extra is 1, the mask 0x1F leaves 3, and (3 << 6) | 0x29 gives U+00E9.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra > s.size()) return 0xFFFD;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i]);
        // The byte that breaks the sequence is not consumed, so the next call reads it as the
        // start of a character and an ASCII letter after a cut sequence survives.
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
        // The atlas knows faces as plain ints; this cast undoes the ones DrawText and DrawLabel
        // make when they ask for a glyph.
        return Font::RenderGlyph(static_cast<FontFace>(face), codepoint, pixelSize);
    })
{
}

SceneRenderer::~SceneRenderer()
{
    // The SDL renderer must still be alive here: destroying it frees its textures too, and these
    // calls would then free them again.
    for (auto& [id, t] : _textures) SDL_DestroyTexture(t.texture);
}

// The cache owns the returned texture, which stays valid until the same id comes with another
// generation or this object is destroyed. On a null return, opaque is not written.
SDL_Texture* SceneRenderer::TextureFor(SDL_Surface* surface, std::uint64_t id, std::uint32_t generation, bool* opaque)
{
    if (!surface) return nullptr;
    CachedTexture& cached = _textures[id];
    if (!cached.texture || cached.generation != generation) {
        if (cached.texture) SDL_DestroyTexture(cached.texture);
        cached.texture = SDL_CreateTextureFromSurface(_renderer, surface);
        cached.generation = generation;
        if (!cached.texture) {
            Log::Error(std::string("Renderer: cannot make a texture of a picture: ") + SDL_GetError());
            // Dropping the entry leaves no empty slot behind, and the next call for this id tries
            // again.
            _textures.erase(id);
            return nullptr;
        }
        SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
        // Opaque pictures are copied without blending, far cheaper on the software renderer.
        cached.opaque = true;
        if (SDL_ISPIXELFORMAT_ALPHA(surface->format->format)) {
            SDL_LockSurface(surface);
            const SDL_PixelFormat* f = surface->format;
            for (int y = 0; y < surface->h && cached.opaque; ++y) {
                // Rows are stepped by pitch, not by width times pixel size, because a surface may
                // pad its rows.
                const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
                for (int x = 0; x < surface->w; ++x) {
                    Uint32 pixel = 0;
                    std::memcpy(&pixel, row + x * f->BytesPerPixel, std::min<int>(f->BytesPerPixel, 4));
                    // One pixel below full alpha settles it and ends both loops. With an alpha
                    // mask of FF000000, the pixel FEFFFFFF leaves FE000000, so the picture counts
                    // as see-through.
                    if ((pixel & f->Amask) != f->Amask) {
                        cached.opaque = false;
                        break;
                    }
                }
            }
            SDL_UnlockSurface(surface);
        }
    }
    if (opaque) *opaque = cached.opaque;
    return cached.texture;
}

SDL_Texture* SceneRenderer::TextureFor(const Texture& texture, bool* opaque)
{
    return TextureFor(texture.Surface(), texture.Id(), texture.Generation(), opaque);
}

void SceneRenderer::DrawText(std::string_view utf8, Vec2 pen, float pixelSize, Color color)
{
    // The atlas takes whole sizes of at least 1, so 17.6 asks for glyphs of 18. Boxes and advances
    // below keep the exact 17.6, so rounding does not add up along the line.
    const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
    for (size_t i = 0; i < utf8.size();) {
        // NextCodepoint moves i by at least one byte, even on broken text, which is what ends this
        // loop.
        const char32_t cp = Font::Drawable(FontFace::Regular, NextCodepoint(utf8, i));
        const GlyphMetrics& m = Font::Glyph(FontFace::Regular, cp);
        const AtlasGlyph& g = _atlas.Get(static_cast<int>(FontFace::Regular), cp, size);
        if (g.texture) {
            const Rect box { pen.x + m.minX * pixelSize, pen.y + m.minY * pixelSize, (m.maxX - m.minX) * pixelSize,
                (m.maxY - m.minY) * pixelSize };
            _painter.Image(g.texture, &g.source, box, color);
        }
        // The pen moves even when the glyph has no texture, so it still takes up its width.
        pen.x += m.advance * pixelSize;
    }
}

void SceneRenderer::Draw(Engine& engine)
{
    for (const DrawItem& item : UiSystem::DrawList(engine)) {
        if (item.kind == DrawItem::Kind::Polyline) {
            if (item.line) DrawLine(*item.line);
            continue;
        }
        // Graphics that are neither an Image nor a Label, or derived from them, are passed over
        // without a message.
        for (const Graphic* g : item.graphics) {
            if (const auto* image = dynamic_cast<const Image*>(g)) {
                DrawImage(*image);
            } else if (const auto* label = dynamic_cast<const Label*>(g)) {
                DrawLabel(*label);
            }
        }
    }
}

void SceneRenderer::DrawImage(const Image& image)
{
    const UiMesh mesh = image.ScreenMesh();
    if (mesh.vertices.empty()) return;
    SDL_Texture* texture = nullptr;
    bool opaque = false;
    // An image without a sprite goes on with a null texture and its vertex colours, while a sprite
    // whose texture is missing or cannot be made draws nothing.
    if (const Sprite* sprite = image.GetSprite()) {
        if (!sprite->GetTexture()) return;
        texture = TextureFor(*sprite->GetTexture(), &opaque);
        if (!texture) return;
    }
    _vertices.resize(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const UiVertex& v = mesh.vertices[i];
        _vertices[i] = { v.position, v.uv, v.color };
    }
    // opaque speaks for the picture's pixels alone; a tint that fades the image is found in the
    // vertex colours.
    _painter.Mesh(texture, _vertices, mesh.indices, opaque);
}

void SceneRenderer::DrawLabel(const Label& label)
{
    const int pixelSize = label.GlyphPixelSize();
    for (const Label::ScreenGlyph& g : label.ScreenGlyphs()) {
        if (g.color.a <= 0) continue;
        const AtlasGlyph& atlas = _atlas.Get(static_cast<int>(g.face), g.glyph, pixelSize);
        if (!atlas.texture) continue;
        // Corners: lower-left, upper-left, upper-right, lower-right.
        const Vec2 ll = g.corners[0], ul = g.corners[1], ur = g.corners[2], lr = g.corners[3];
        // The comparisons are exact, so the slightest rotation takes the quad path below, as do
        // mirrored and empty quads.
        const bool upright = ll.x == ul.x && lr.x == ur.x && ll.y == lr.y && ul.y == ur.y && lr.x > ll.x && ul.y > ll.y;
        const float w = static_cast<float>(atlas.source.w), h = static_cast<float>(atlas.source.h);
        // Up to two pixels of difference count as unscaled: a quad 21.4 wide takes a 22-pixel
        // glyph as it is, but at half that scale the gap is about 11 and the glyph is stretched.
        if (upright && std::fabs((lr.x - ll.x) - w) <= 2.0f && std::fabs((ul.y - ll.y) - h) <= 2.0f) {
            // The glyph at its own pixel size, centred on its quad: an unscaled copy.
            const Vec2 c { (ll.x + ur.x) * 0.5f, (ll.y + ur.y) * 0.5f };
            // Rounding the lower left corner puts the copy on whole pixels: a centre at 100.3 with
            // a width of 21 starts at 89.8, drawn at 90.
            _painter.Image(atlas.texture, &atlas.source, { std::round(c.x - w * 0.5f), std::round(c.y - h * 0.5f), w, h }, g.color);
            continue;
        }
        const float page = static_cast<float>(GlyphAtlas::PageSize);
        const float u0 = atlas.source.x / page, u1 = (atlas.source.x + atlas.source.w) / page;
        const float v0 = atlas.source.y / page, v1 = (atlas.source.y + atlas.source.h) / page;
        // The painter goes round from lower left to lower right, the label to upper left, so the
        // corners are reordered. v runs down the page, which is why the lower corners take v1.
        const Vec2 corners[4] = { ll, lr, ur, ul };
        const Vec2 uvs[4] = { { u0, v1 }, { u1, v1 }, { u1, v0 }, { u0, v0 } };
        _painter.Quad(atlas.texture, corners, uvs, g.color);
    }
}

void SceneRenderer::DrawLine(const LineRenderer& line)
{
    const std::vector<Vec2> points = line.ScreenPoints();
    // The polyline is left open, so its last point is not joined to the first, and one colour and
    // width serve its whole length.
    _painter.Polyline(points, line.ScreenWidth(), line.DrawColor());
}

} // namespace quill
