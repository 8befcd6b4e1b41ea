// The widget tree walk, the text overlay and the texture cache.
#include "host/render/SceneRenderer.h"

#include "platform/dispatch/WorkerThreads.h"
#include "platform/log/Log.h"
#include "platform/log/Trace.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Redraw.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/LineRenderer.h"
#include "platform/ui/Texture.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#ifdef __linux__
#include <pthread.h>
#include <sched.h>
#endif

namespace quill {

namespace {
// Whether a scaled picture drawn straight into a surface is baked. Natively one scaling pass
// beats keeping a baked copy; compiled to WebAssembly the scaling pass costs several times a
// copy, so there every picture drawn at one size again is baked (the sound board with a tile
// throbbing, CPU slowed 4x: the drawing went from 32 ms to 14 ms a frame).
#ifdef __EMSCRIPTEN__
constexpr bool BakeScaledIntoSurface = true;
#else
constexpr bool BakeScaledIntoSurface = false;
#endif

// Next code point of UTF-8 text; broken bytes read as U+FFFD one byte at a time.
char32_t NextCodepoint(std::string_view s, size_t& i)
{
    // The index moves on before anything is checked, so each call consumes at least one byte and a
    // loop such as DrawText's ends on broken text too.
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // The lead byte tells how many bytes follow; a stray continuation byte (0x80 to 0xBF) gives -1
    // and reads as U+FFFD.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + extra > s.size()) return 0xFFFD;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes. For E2 82 AC, extra is 2 and cp goes 0x2, 0x82, 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i]);
        // The index stays on the byte that broke the sequence, so that byte is read as a lead byte
        // by the next call; an ASCII letter after a cut-off sequence is not lost.
        if ((d & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (d & 0x3F);
        ++i;
    }
    return cp;
}
} // namespace

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, int screenWidth, int screenHeight)
    : _renderer(renderer)
    , _screenWidth(screenWidth)
    , _screenHeight(screenHeight)
    , _painter(renderer, screenHeight)
    , _atlas(renderer, [](int face, char32_t codepoint, int pixelSize) {
        // The atlas knows a face only as an int; DrawText, DrawLabel and Draw cast FontFace to int
        // when they ask for a glyph, and this casts it back.
        return Font::RenderGlyph(static_cast<FontFace>(face), codepoint, pixelSize);
    })
{
}

SceneRenderer::~SceneRenderer()
{
    for (auto& [id, t] : _textures)
        SDL_DestroyTexture(t.texture);
    for (auto& [key, b] : _bakes)
        FreeBake(b);
}

void SceneRenderer::FreeBake(Baked& baked)
{
    if (baked.pending.valid()) {
        BakeResult r = baked.pending.get(); // the worker's surface is ours to free
        if (r.surface) SDL_FreeSurface(r.surface);
    }
    if (baked.texture) SDL_DestroyTexture(baked.texture);
    if (baked.surface) SDL_FreeSurface(baked.surface);
    baked.texture = nullptr;
    baked.surface = nullptr;
}

void SceneRenderer::FinishBakes()
{
    for (auto& [key, b] : _bakes)
        TakeBake(b, true);
}

bool SceneRenderer::TakeBake(Baked& baked, bool wait)
{
    if (!baked.pending.valid()) return baked.texture || baked.surface;
    if (!wait && baked.pending.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return false;
    BakeResult r = baked.pending.get();
    if (!r.surface) return false; // stays empty: the picture is drawn scaled, as before
    baked.opaque = r.opaque;
    if (_painter.Direct()) {
        baked.surface = r.surface;
    } else {
        baked.texture = SDL_CreateTextureFromSurface(_renderer, r.surface);
        SDL_FreeSurface(r.surface);
        if (baked.texture) SDL_SetTextureBlendMode(baked.texture, SDL_BLENDMODE_BLEND);
    }
    return baked.texture || baked.surface;
}

bool SceneRenderer::DrawInto(SDL_Surface* target, int bands)
{
    if (!_painter.DrawInto(target, bands)) return false;
    // The atlas changes over only once the painter has accepted the target, so after a refusal it
    // goes on handing out the kind of glyph it did before.
    _atlas.UseSurfaces(target != nullptr);
    return true;
}

namespace {
// Whether every pixel of a picture has full alpha: opaque pictures are copied without blending,
// far cheaper in software.
bool AllOpaque(SDL_Surface* surface)
{
    if (!SDL_ISPIXELFORMAT_ALPHA(surface->format->format)) return true;
    bool opaque = true;
    // SDL asks for a lock before pixels are read directly, since some surfaces have none in memory
    // until then. Both ways out below unlock again.
    SDL_LockSurface(surface);
    const SDL_PixelFormat* f = surface->format;
    if (f->BytesPerPixel == 4) {
        // Whole rows at a time: the AND of a row's pixels keeps the alpha bits only if every
        // pixel has them all, and the loop has no branch to keep it from running wide.
        for (int y = 0; y < surface->h && opaque; ++y) {
            const auto* row
                = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            // Starting from the mask drops the colour bits at once. With a mask of 0xFF000000, a
            // single pixel of alpha 0x80 leaves 0x80000000, which differs from the mask, and the
            // scan ends after that row.
            Uint32 all = f->Amask;
            for (int x = 0; x < surface->w; ++x)
                all &= row[x];
            opaque = all == f->Amask;
        }
        SDL_UnlockSurface(surface);
        return opaque;
    }
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            Uint32 pixel = 0;
            // Only the pixel's own bytes are copied, so the last pixel of a row does not read past
            // its end and narrow pixels need no alignment.
            std::memcpy(&pixel, row + x * f->BytesPerPixel, std::min<int>(f->BytesPerPixel, 4));
            if ((pixel & f->Amask) != f->Amask) {
                opaque = false;
                break;
            }
        }
    }
    SDL_UnlockSurface(surface);
    return opaque;
}
} // namespace

SDL_Texture* SceneRenderer::TextureFor(SDL_Surface* surface, std::uint64_t id, std::uint32_t generation, bool* opaque)
{
    if (!surface) return nullptr;
    // This adds an empty entry for a new id, which is why the failure branch below erases it again
    // before returning null.
    CachedTexture& cached = _textures[id];
    if (!cached.texture || cached.generation != generation) {
        // A new generation destroys the old texture, so a pointer returned earlier for this id
        // must not be kept once the picture has changed.
        if (cached.texture) SDL_DestroyTexture(cached.texture);
        cached.texture = SDL_CreateTextureFromSurface(_renderer, surface);
        cached.generation = generation;
        if (!cached.texture) {
            Log::Error(std::string("Renderer: cannot make a texture of a picture: ") + SDL_GetError());
            _textures.erase(id);
            return nullptr;
        }
        // A new texture takes over its surface's blend mode, and Bake sets pictures' surfaces to
        // no blending; without this line such a picture would be drawn with its transparent parts
        // solid.
        SDL_SetTextureBlendMode(cached.texture, SDL_BLENDMODE_BLEND);
        cached.opaque = AllOpaque(surface);
        cached.scanned = true;
    }
    if (opaque) *opaque = cached.opaque;
    return cached.texture;
}

PaintTexture SceneRenderer::PictureFor(const Texture& texture, bool* opaque)
{
    texture.MarkUsed(_frame);
    SDL_Surface* surface = texture.Surface();
    if (!surface) return {};
    _painter.NoteSourceVersion(texture.Id(), texture.Generation());
    if (!_painter.Direct() || !SoftRaster::CanSample(surface))
        return TextureFor(surface, texture.Id(), texture.Generation(), opaque);
    // Drawing into a surface reads the picture's own pixels: no texture to make.
    CachedTexture& cached = _textures[texture.Id()];
    if (!cached.scanned || cached.generation != texture.Generation()) {
        Trace::Phase phase("draw: scan pictures");
        cached.opaque = AllOpaque(surface);
        cached.generation = texture.Generation();
        cached.scanned = true;
    }
    if (opaque) *opaque = cached.opaque;
    return { nullptr, surface };
}

void SceneRenderer::DrawText(std::string_view utf8, Vec2 pen, float pixelSize, Color color)
{
    // Glyphs are rasterised at whole sizes of at least 1, while the boxes below use the unrounded
    // size: at 17.6 the atlas supplies an 18 pixel glyph, drawn into a box measured at 17.6.
    const int size = std::max(1, static_cast<int>(std::lround(pixelSize)));
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = Font::Drawable(FontFace::Regular, NextCodepoint(utf8, i));
        const GlyphMetrics& m = Font::Glyph(FontFace::Regular, cp);
        const AtlasGlyph& g = _atlas.Get(static_cast<int>(FontFace::Regular), cp, size);
        // A glyph with no picture draws nothing, but the pen still moves on by its advance.
        if (g.texture || g.pixels) {
            const Rect box { pen.x + m.minX * pixelSize, pen.y + m.minY * pixelSize, (m.maxX - m.minX) * pixelSize,
                (m.maxY - m.minY) * pixelSize };
            _painter.Image({ g.texture, g.pixels }, &g.source, box, color);
        }
        pen.x += m.advance * pixelSize;
    }
}

bool SceneRenderer::DecodeAhead(const std::vector<DrawItem>& list)
{
    bool decoding = false;
    for (const DrawItem& item : list) {
        for (const Graphic* g : item.graphics) {
            const auto* image = dynamic_cast<const Image*>(g);
            const Sprite* sprite = image ? image->GetSprite() : nullptr;
            const Texture* texture = sprite ? sprite->GetTexture().get() : nullptr;
            if (texture && texture->Decoding()) {
                if (!texture->Queued()) _sentThisFrame.insert(texture->Id());
                texture->DecodeInBackground();
                decoding = true;
            }
        }
    }
    return decoding;
}

void SceneRenderer::DecodeAhead(const Engine& engine)
{
    DecodeAhead(UiSystem::DrawList(engine));
    _sentThisFrame.clear(); // sent before the frame: they are the scene's first frame's
    _wholeNextFrame = true;
}

void SceneRenderer::Draw(Engine& engine)
{
    ++_frame;
    if (_frame % 60 == 0 || _bakeCandidates.size() > 512) DropStaleBakes();
    // Pictures no frame has drawn for a while let their pixels go when the decoded ones are
    // over the budget; they decode again when something draws them.
    Texture::ReleaseUnused(PictureBudgetBytes, _frame, PictureIdleFrames);
    // A scene replaced before it drew (the policy popup when the policy was accepted before)
    // leaves its pictures' decodes behind: 2 MB for the policy's background, never shown.
    if (engine.ScenesLoaded() != _scenesSeen) {
        _scenesSeen = engine.ScenesLoaded();
        Texture::DropUnheldDecodes();
    }
    _whole = _wholeNextFrame;
    _wholeNextFrame = false;
    _sentThisFrame.clear();
    _painter.BeginBatch();
    const std::vector<DrawItem> list = UiSystem::DrawList(engine);
    // Pictures this frame draws whose pixels have not come yet go to the decoding workers all
    // together first: they decode side by side while the walk draws the ones before them.
    if (DecodeAhead(list)) {
        Trace::Phase phase("draw: glyphs ahead");
        // The walk would wait for those pictures where they are drawn: the labels' glyphs are
        // rasterised first, while the pictures decode.
        for (const DrawItem& item : list) {
            for (const Graphic* g : item.graphics) {
                const auto* label = dynamic_cast<const Label*>(g);
                if (!label) continue;
                const int pixelSize = label->GlyphPixelSize();
                for (const Label::ScreenGlyph& glyph : label->ScreenGlyphs())
                    if (glyph.color.a > 0) _atlas.Get(static_cast<int>(glyph.face), glyph.glyph, pixelSize);
            }
        }
    }
    for (const DrawItem& item : list) {
        if (item.kind == DrawItem::Kind::Polyline) {
            if (item.line) DrawLine(*item.line);
            continue;
        }
        for (const Graphic* g : item.graphics) {
            if (const auto* image = dynamic_cast<const Image*>(g)) {
                DrawImage(*image);
            } else if (const auto* label = dynamic_cast<const Label*>(g)) {
                DrawLabel(*label);
            }
        }
    }
    Trace::Phase phase("draw: finish batch");
    _painter.EndBatch();
}

size_t SceneRenderer::BakeKeyHash::operator()(const BakeKey& k) const
{
    // The hash only picks a bucket, and the keys' own comparison of every field decides a match,
    // so a collision costs time but cannot return another picture's bake.
    size_t h = std::hash<std::uint64_t>()(k.id * 1000003u + k.generation);
    for (int v : { k.sx, k.sy, k.sw, k.sh, k.dw, k.dh, static_cast<int>(k.rgb) })
        h = h * 31u + static_cast<size_t>(v);
    return h;
}

size_t SceneRenderer::UniformKeyHash::operator()(const UniformKey& k) const
{
    size_t h = std::hash<std::uint64_t>()(k.id * 1000003u + k.generation);
    for (int v : { k.sx, k.sy, k.sw, k.sh })
        h = h * 31u + static_cast<size_t>(v);
    return h;
}

std::optional<SDL_Color> SceneRenderer::UniformColor(const Texture& texture, const SDL_Rect& src)
{
    const UniformKey key { texture.Id(), texture.Generation(), src.x, src.y, src.w, src.h };
    auto it = _uniform.find(key);
    if (it != _uniform.end()) return it->second;
    Trace::Phase phase("draw: scan pictures");
    std::optional<SDL_Color> result;
    SDL_Surface* s = texture.Surface(); // RGBA bytes, rows top down
    if (s && s->format->format == SDL_PIXELFORMAT_RGBA32 && src.x >= 0 && src.y >= 0 && src.x + src.w <= s->w
        && src.y + src.h <= s->h) {
        SDL_LockSurface(s);
        const auto* base = static_cast<const Uint8*>(s->pixels);
        const Uint8* first = base + src.y * s->pitch + src.x * 4;
        bool same = true;
        for (int y = 0; y < src.h && same; ++y) {
            const Uint8* row = base + (src.y + y) * s->pitch + src.x * 4;
            for (int x = 0; x < src.w; ++x) {
                if (std::memcmp(row + x * 4, first, 4) != 0) {
                    same = false;
                    break;
                }
            }
        }
        if (same) result = SDL_Color { first[0], first[1], first[2], first[3] };
        SDL_UnlockSurface(s);
    }
    _uniform.emplace(key, result);
    return result;
}

const SceneRenderer::Baked* SceneRenderer::Bake(
    const Texture& texture, const SDL_Rect& src, int width, int height, Color tint)
{
    auto byte = [](float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
    const Uint8 r = byte(tint.r), g = byte(tint.g), b = byte(tint.b);
    const BakeKey key { texture.Id(), texture.Generation(), src.x, src.y, src.w, src.h, width, height,
        (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) | b };
    auto it = _bakes.find(key);
    if (it != _bakes.end()) {
        it->second.lastFrame = _frame;
        return TakeBake(it->second, false) ? &it->second : nullptr;
    }
    auto candidate = _bakeCandidates.find(key);
    if (candidate == _bakeCandidates.end() || candidate->second < _frame - 1) {
        _bakeCandidates[key] = _frame;
        return nullptr;
    }
    if (candidate->second == _frame) return nullptr; // twice in one frame is not two frames
    _bakeCandidates.erase(candidate);
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    SDL_Surface* source = texture.Surface();
    if (!source || width <= 0 || height <= 0 || width > 4096 || height > 4096 || _bakedBytes + bytes > MaxBakedBytes)
        return nullptr;
    // The texels are copied here (the picture may change or go before the worker is done), then
    // stretched with linear filtering and tinted on a worker.
    Trace::Phase phase("draw: bake copy");
    SDL_Surface* part = CopyArea(source, src);
    if (!part) return nullptr;
    Baked baked;
    baked.lastFrame = _frame;
    baked.bytes = bytes;
    // Without threads of its own (the web build) the bake is made at the next frame that asks.
    const auto launch = WorkerThreads::Available ? std::launch::async : std::launch::deferred;
    baked.pending = std::async(launch, [part, width, height, r, g, b] {
        BakeResult result;
#ifdef __linux__
        // Only on a core nothing else wants: the picture is drawn scaled until the bake is done,
        // so the bake may wait, and a frame's own strips and the decoders go first.
        if (WorkerThreads::Available) {
            sched_param idle {};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
        }
#endif
        {
            Trace::Scope span("bake stretch", "job");
            SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
            const bool ok = out
                && (width == part->w && height == part->h ? SDL_BlitSurface(part, nullptr, out, nullptr) == 0
                                                          : SDL_SoftStretchLinear(part, nullptr, out, nullptr) == 0);
            SDL_FreeSurface(part);
            if (ok) {
                result.opaque = true;
                SDL_LockSurface(out);
                for (int y = 0; y < height; ++y) {
                    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
                    for (int x = 0; x < width; ++x) {
                        const Uint32 p = row[x];
                        const Uint32 a = p >> 24;
                        const Uint32 pr = ((p >> 16) & 0xff) * r / 255, pg = ((p >> 8) & 0xff) * g / 255,
                                     pb = (p & 0xff) * b / 255;
                        row[x] = (a << 24) | (pr << 16) | (pg << 8) | pb;
                        if (a != 255) result.opaque = false;
                    }
                }
                SDL_UnlockSurface(out);
                result.surface = out;
            } else if (out) {
                SDL_FreeSurface(out);
            }
        }
        if (WorkerThreads::Available) SDL_TLSCleanup(); // SDL's per-thread error text, before the thread ends
        return result;
    });
    _bakedBytes += bytes;
    _bakes.emplace(key, std::move(baked));
    return nullptr;
}

SDL_Surface* SceneRenderer::CopyArea(SDL_Surface* source, const SDL_Rect& area)
{
    if (!source || area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x > source->w - area.w
        || area.y > source->h - area.h)
        return nullptr;
    SDL_Surface* part = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!part) return nullptr;
    // Converted pixel by pixel, not blitted: no blit map ties the two surfaces together.
    const bool locked = SDL_MUSTLOCK(source);
    if (locked && SDL_LockSurface(source) != 0) {
        SDL_FreeSurface(part);
        return nullptr;
    }
    const int bytesPerPixel = source->format->BytesPerPixel;
    const auto* from = static_cast<const Uint8*>(source->pixels) + static_cast<size_t>(area.y) * source->pitch
        + static_cast<size_t>(area.x) * bytesPerPixel;
    const bool ok = SDL_ConvertPixels(area.w, area.h, source->format->format, from, source->pitch,
                        SDL_PIXELFORMAT_ARGB8888, part->pixels, part->pitch)
        == 0;
    if (locked) SDL_UnlockSurface(source);
    if (!ok) {
        SDL_FreeSurface(part);
        return nullptr;
    }
    return part;
}

void SceneRenderer::DropStaleBakes()
{
    for (auto it = _bakeCandidates.begin(); it != _bakeCandidates.end();) {
        it = _frame - it->second > 1 ? _bakeCandidates.erase(it) : std::next(it);
    }
    for (auto it = _bakes.begin(); it != _bakes.end();) {
        if (_frame - it->second.lastFrame > BakeKeepFrames) {
            FreeBake(it->second);
            _bakedBytes -= it->second.bytes;
            it = _bakes.erase(it);
        } else {
            ++it;
        }
    }
}

void SceneRenderer::DrawImage(const Image& image)
{
    const UiMesh mesh = image.ScreenMesh();
    if (mesh.vertices.empty()) return;
    PaintTexture texture;
    const Texture* source = nullptr;
    bool opaque = false;
    if (const Sprite* sprite = image.GetSprite()) {
        if (!sprite->GetTexture()) return;
        source = sprite->GetTexture().get();
        if (!_whole && source->Decoding() && image.DrawColor().a < 1
            && (_sentThisFrame.count(source->Id()) > 0 || !source->Settled())) {
            Redraw::Mark(); // the next frame draws it, or asks again
            return;
        }
        texture = PictureFor(*source, &opaque);
        if (!texture) return;
    }
    _vertices.resize(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const UiVertex& v = mesh.vertices[i];
        _vertices[i] = { v.position, v.uv, v.color };
    }
    if (!source) {
        _painter.Mesh(nullptr, _vertices, mesh.indices);
        return;
    }
    // Quads one by one: the cheapest way to draw each on this renderer; the rest as triangles.
    const std::vector<int>& idx = mesh.indices;
    auto valid = [&](size_t i) { return idx[i] >= 0 && static_cast<size_t>(idx[i]) < _vertices.size(); };
    _leftover.clear();
    size_t i = 0;
    while (i + 2 < idx.size()) {
        if (!valid(i) || !valid(i + 1) || !valid(i + 2)) {
            i += 3;
            continue;
        }
        SDL_Rect src;
        Rect box;
        if (i + 5 < idx.size() && idx[i + 3] == idx[i] && idx[i + 4] == idx[i + 2] && valid(i + 5)) {
            const PaintVertex* const q[4]
                = { &_vertices[idx[i]], &_vertices[idx[i + 1]], &_vertices[idx[i + 2]], &_vertices[idx[i + 5]] };
            if (Painter::AlignedQuadRects(q, source->Width(), source->Height(), src, box)) {
                const Color color = q[0]->color;
                i += 6;
                if (color.a <= 0) continue;
                if (!_painter.Software()) {
                    _painter.Image(texture, &src, box, color, opaque);
                    continue;
                }
                // Whole pixels by edge, so the slices of a sliced picture meet without a seam.
                const float left = std::round(box.x), bottom = std::round(box.y);
                const Rect snapped { left, bottom, std::round(box.XMax()) - left, std::round(box.YMax()) - bottom };
                if (snapped.width <= 0 || snapped.height <= 0) continue;
                if (std::optional<SDL_Color> one = UniformColor(*source, src)) {
                    _painter.NotePlainCopy(texture, &src, box, color, opaque);
                    _painter.SuspendRecording(true);
                    _painter.FillRect(snapped,
                        { color.r * one->r / 255.0f, color.g * one->g / 255.0f, color.b * one->b / 255.0f,
                            color.a * one->a / 255.0f });
                    _painter.SuspendRecording(false);
                    continue;
                }
                const bool scaled = snapped.width != src.w || snapped.height != src.h;
                const bool tinted = color.r < 1 || color.g < 1 || color.b < 1;
                // Drawing into a surface scales and tints in the one pass, and natively a stretched
                // background drawn so costs under a millisecond a frame on the strips: a bake of
                // it would keep a whole screen's worth of memory (8 MB) to save a part of that,
                // so there only SDL's renderer bakes (BakeScaledIntoSurface).
                const bool worth = _painter.Direct() ? BakeScaledIntoSurface && scaled : scaled || tinted;
                const Baked* baked = worth
                    ? Bake(*source, src, static_cast<int>(snapped.width), static_cast<int>(snapped.height), color)
                    : nullptr;
                if (baked) {
                    _painter.NotePlainCopy(texture, &src, box, color, opaque);
                    _painter.SuspendRecording(true);
                    const PaintTexture bakedPicture
                        = baked->surface ? PaintTexture(nullptr, baked->surface) : PaintTexture(baked->texture);
                    _painter.Image(bakedPicture, nullptr, snapped, { 1, 1, 1, color.a }, baked->opaque);
                    _painter.SuspendRecording(false);
                } else {
                    _painter.Image(texture, &src, snapped, color, opaque);
                }
                continue;
            }
        }
        for (int k = 0; k < 3; ++k)
            _leftover.push_back(_vertices[idx[i + k]]);
        i += 3;
    }
    if (!_leftover.empty()) _painter.Triangles(texture, _leftover, {});
}

void SceneRenderer::DrawLabel(const Label& label)
{
    const int pixelSize = label.GlyphPixelSize();
    for (const Label::ScreenGlyph& g : label.ScreenGlyphs()) {
        if (g.color.a <= 0) continue;
        const AtlasGlyph& atlas = _atlas.Get(static_cast<int>(g.face), g.glyph, pixelSize);
        const PaintTexture glyphTexture { atlas.texture, atlas.pixels };
        if (!glyphTexture) continue;
        // Corners: lower-left, upper-left, upper-right, lower-right.
        const Vec2 ll = g.corners[0], ul = g.corners[1], ur = g.corners[2], lr = g.corners[3];
        // The quad must be unrotated and unmirrored for the plain copy below; the comparisons are
        // exact, so even a slight turn takes the textured quad instead.
        const bool upright = ll.x == ul.x && lr.x == ur.x && ll.y == lr.y && ul.y == ur.y && lr.x > ll.x && ul.y > ll.y;
        const float w = static_cast<float>(atlas.source.w), h = static_cast<float>(atlas.source.h);
        // Up to two pixels of difference is treated as the same size, which avoids resampling the
        // glyph. A 14 by 19 glyph on a quad of 13.4 by 18.7 is copied at 14 by 19; centred on x
        // 100.7, it starts at 94.
        if (upright && std::fabs((lr.x - ll.x) - w) <= 2.0f && std::fabs((ul.y - ll.y) - h) <= 2.0f) {
            // The glyph at its own pixel size, centred on its quad: an unscaled copy.
            const Vec2 c { (ll.x + ur.x) * 0.5f, (ll.y + ur.y) * 0.5f };
            _painter.Image(
                glyphTexture, &atlas.source, { std::round(c.x - w * 0.5f), std::round(c.y - h * 0.5f), w, h }, g.color);
            continue;
        }
        const float page = static_cast<float>(GlyphAtlas::PageSize);
        // The glyph's place is in page pixels, while the quad takes coordinates as fractions of
        // the page.
        const float u0 = atlas.source.x / page, u1 = (atlas.source.x + atlas.source.w) / page;
        const float v0 = atlas.source.y / page, v1 = (atlas.source.y + atlas.source.h) / page;
        const Vec2 corners[4] = { ll, lr, ur, ul };
        // Screen y goes up but page rows go down, so the two lower corners take the larger v. The
        // order has to match the corners array above, not that of the glyph's own corners.
        const Vec2 uvs[4] = { { u0, v1 }, { u1, v1 }, { u1, v0 }, { u0, v0 } };
        _painter.Quad(glyphTexture, corners, uvs, g.color);
    }
}

void SceneRenderer::DrawLine(const LineRenderer& line)
{
    const std::vector<Vec2> points = line.ScreenPoints();
    _painter.Polyline(points, line.ScreenWidth(), line.DrawColor());
}

} // namespace quill
