// Draw calls of the painter. Colours are float 0..1 and become 8-bit at the last moment.
#include "host/render/Painter.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace quill {

namespace {
// Rounds to the nearest step rather than cutting off: 0.5 gives 127.5 + 0.5 = 128. A tiny alpha
// such as 0.001 still ends as 0, so a colour can pass a float test for "above 0" and yet be
// invisible in bytes.
Uint8 Byte(float v) { return static_cast<Uint8>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); }
SDL_Color ToSdl(Color c) { return { Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a) }; }

// A float rectangle (y down) to whole pixels, by rounding each edge. Edges far outside any
// screen are held at a bound first, so a widget animated to a huge (or not finite) size draws
// nothing wrong rather than overflowing; a rectangle with a NaN edge is empty.
SDL_Rect Snap(const SDL_FRect& r)
{
    // Floats hold each whole number exactly up to this bound, and the difference of two bounded
    // edges still fits an int.
    static constexpr float Far = 1 << 24;
    auto edge = [](float v) { return static_cast<int>(std::lround(std::clamp(v, -Far, Far))); };
    if (std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.w) || std::isnan(r.h)) return {};
    // The size is taken between rounded edges, not rounded by itself, so neighbours meet without a
    // gap. With x 0.4 and w 10.2 the edges round to 0 and 11, and a rectangle that starts at 10.6
    // begins at 11 too.
    const int x0 = edge(r.x), y0 = edge(r.y);
    return { x0, y0, edge(r.x + r.w) - x0, edge(r.y + r.h) - y0 };
}
} // namespace

// The renderer may be null for a painter that only draws into a surface. The software flag decides
// whether Triangles cuts textured triangles into smaller ones before SDL gets them.
Painter::Painter(SDL_Renderer* renderer, int screenHeight)
    : _renderer(renderer)
    , _screenHeight(static_cast<float>(screenHeight))
{
    SDL_RendererInfo info {};
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) _software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// Switches between drawing into a surface and, with a null target, drawing through the renderer.
// Held ops run first because they belong to the old target. The new surface is bound to a local
// raster, so a failed bind returns false with the previous target still in place. A band count of
// 0 or less picks the default, and the stream exists only with more than one band.
bool Painter::DrawInto(SDL_Surface* target, int bands)
{
    RunBatch();
    if (!target) {
        _raster = SoftRaster();
        _bands.reset();
        _stream.reset();
        return true;
    }
    SoftRaster raster;
    if (!raster.Bind(target)) return false;
    _raster = raster;
    const int count = bands > 0 ? bands : RasterBands::DefaultCount();
    if (!_bands || _bands->Count() != count) _bands = std::make_unique<RasterBands>(count);
    if (count > 1 && !_stream) _stream = std::make_unique<RasterStream>();
    if (count == 1) _stream.reset();
    return true;
}

// Starts holding ops back instead of drawing them; a second call inside a batch changes nothing.
// Without a surface target no batch starts and drawing goes on as usual. The source hash restarts
// here, so source versions have to be noted after this call and before EndBatch to count.
void Painter::BeginBatch()
{
    if (_batching) return;
    _batching = Direct();
    _lastSkipped = false;
    _sourceVersions = 0;
    // While the batch repeats the last one the stream waits: it starts at the first difference.
    _matching = _batching && _skipUnchanged && _lastValid;
    if (_batching && !_matching) ArmStream();
}

// Ends the batch in one of three ways: nothing is drawn when it repeats the last one, only the
// changed places are drawn, or all of it runs through RunBatch. The batching flag drops first so
// that RunBatch does not start the stream again.
void Painter::EndBatch()
{
    const bool wasBatching = _batching;
    _batching = false;
    // Raster has already compared each op as it came and clears the matching flag at the first
    // difference, so only the length is left to check. If the last batch had 40 ops and this one
    // stops after 30 equal ones, the sizes differ and it is drawn.
    if (_matching && _batchOps.size() == _lastOps.size() && _sourceVersions == _lastSourceVersions) {
        _matching = false;
        _lastSkipped = true;
        _batchOps.clear();
        _batchVertices.clear();
        return;
    }
    _matching = false;
    // Without strips (one core, the web page) only the part that changed is drawn again: a few
    // small pictures moving over a still screen cost their own pixels, not the whole screen's.
    const bool part = wasBatching && _skipUnchanged && !_stream && _raster.Target() && ChangedAreas(_changed);
    // This must come after ChangedAreas, which still needs the previous lists, and before the
    // batch is cleared below.
    if (wasBatching && _skipUnchanged) {
        _lastOps.assign(_batchOps.begin(), _batchOps.end());
        _lastVertices.assign(_batchVertices.begin(), _batchVertices.end());
        _lastSourceVersions = _sourceVersions;
        _lastValid = true;
    }
    if (part) {
        // Each changed place: every op clipped to it, in order, as the strips draw theirs.
        const SDL_Surface* target = _raster.Target();
        for (const SDL_Rect& area : _changed) {
            _raster.SetClip(area);
            for (const RasterOp& op : _batchOps)
                Execute(_raster, op, _batchVertices.data() + op.first);
        }
        // The clip stays with the raster, so without this reset later draws would be cut to the
        // last changed place.
        _raster.SetClip({ 0, 0, target->w, target->h });
        _batchOps.clear();
        _batchVertices.clear();
        return;
    }
    RunBatch();
}

// Either way the saved batch is dropped, so the next one is drawn whole before any comparison
// starts.
void Painter::SetSkipUnchanged(bool on)
{
    _skipUnchanged = on;
    Invalidate();
}

// Ops are compared by the address of their source, which stays the same when its pixels change.
// Mixing id and version into one running hash makes such a change visible: a differing hash rules
// out both skipping and partial drawing. The order of calls matters, so the same sources should be
// noted in the same order each time.
void Painter::NoteSourceVersion(std::uint64_t id, std::uint64_t version)
{
    if (!_skipUnchanged) return;
    _sourceVersions = (_sourceVersions ^ (id * 0x9E3779B97F4A7C15ull + version)) * 0x100000001B3ull;
}

// Forgets the saved batch. To be called when the target's pixels may no longer be what that batch
// left there; the next batch then neither matches nor is drawn in part.
void Painter::Invalidate()
{
    _lastValid = false;
    _lastSkipped = false;
    _lastOps.clear();
    _lastVertices.clear();
}

namespace {
bool SameOp(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The pixels an op may touch.
SDL_Rect OpBounds(bool triangles, const SDL_Rect& to, size_t count, const SDL_Vertex* vertices)
{
    // Fills and copies stay inside their target rectangle, so it needs no margin.
    if (!triangles) return to;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (size_t i = 0; i < count; ++i) {
        const SDL_FPoint p = vertices[i].position;
        minX = i ? std::min(minX, p.x) : p.x;
        minY = i ? std::min(minY, p.y) : p.y;
        maxX = i ? std::max(maxX, p.x) : p.x;
        maxY = i ? std::max(maxY, p.y) : p.y;
    }
    // Rounds outwards with a spare pixel around the triangles, so edge pixels are not missed.
    // Positions from 10.3 to 20.6 give x = 9 and a width of 21 + 2 - 9 = 14, which covers pixels 9
    // to 22.
    const int x = static_cast<int>(std::floor(minX)) - 1, y = static_cast<int>(std::floor(minY)) - 1;
    return { x, y, static_cast<int>(std::ceil(maxX)) + 2 - x, static_cast<int>(std::ceil(maxY)) + 2 - y };
}

// Adds a rectangle to the changed places: one that meets another merges with it; past a few
// places they become one.
void Unite(std::vector<SDL_Rect>& areas, SDL_Rect r)
{
    constexpr size_t MaxAreas = 16;
    if (r.w <= 0 || r.h <= 0) return;
    // A merge makes r larger, so it may now meet a rectangle that was already passed; the scan
    // therefore starts over. The list stays free of overlaps, and no pixel is drawn again for a
    // second area.
    for (size_t i = 0; i < areas.size();) {
        if (SDL_HasIntersection(&areas[i], &r)) {
            SDL_UnionRect(&areas[i], &r, &r);
            areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        } else {
            ++i;
        }
    }
    areas.push_back(r);
    if (areas.size() <= MaxAreas) return;
    SDL_Rect all = areas[0];
    for (const SDL_Rect& a : areas)
        SDL_UnionRect(&all, &a, &all);
    areas.assign(1, all);
}
} // namespace

// Pairs the ops of this batch with those of the last by position and collects the places where a
// pair differs. It returns false when the pairs would not line up, when a source changed, or when
// drawing everything is the better choice. It needs a bound target.
bool Painter::ChangedAreas(std::vector<SDL_Rect>& areas) const
{
    if (!_lastValid || _batchOps.size() != _lastOps.size() || _sourceVersions != _lastSourceVersions) return false;
    areas.clear();
    for (size_t i = 0; i < _batchOps.size(); ++i) {
        const RasterOp& now = _batchOps[i];
        const RasterOp& was = _lastOps[i];
        const SDL_Vertex* nowVertices = _batchVertices.data() + now.first;
        const SDL_Vertex* wasVertices = _lastVertices.data() + was.first;
        const bool same = was.kind == now.kind && was.source == now.source && SameOp(was.from, now.from)
            && SameOp(was.to, now.to) && SameColor(was.color, now.color) && was.blend == now.blend
            && was.count == now.count
            && (now.count == 0 || std::memcmp(wasVertices, nowVertices, now.count * sizeof(SDL_Vertex)) == 0);
        if (same) continue;
        // Both places count: the new one has to be painted, and at the old one whatever lies
        // beneath has to show again.
        Unite(areas, OpBounds(now.kind == RasterOp::Kind::Triangles, now.to, now.count, nowVertices));
        Unite(areas, OpBounds(was.kind == RasterOp::Kind::Triangles, was.to, was.count, wasVertices));
    }
    // Over half the screen changed: drawn whole, as before.
    const SDL_Surface* target = _raster.Target();
    // The areas do not overlap, so their sum counts no pixel twice. Parts beyond the target are
    // counted as well, which only tips the choice towards a full draw. On a 1080 x 1920 target the
    // limit is 1,036,800 pixels.
    long long pixels = 0;
    for (const SDL_Rect& a : areas)
        pixels += static_cast<long long>(a.w) * a.h;
    return pixels * 2 <= static_cast<long long>(target->w) * target->h;
}

// Starts the stream on the current batch. It works from raw pointers into the two lists, so both
// get their full capacity first and must not reallocate while it runs; Raster keeps to the limits
// for that reason. The stream draws through a raster of its own, bound to the same target.
void Painter::ArmStream()
{
    if (!_stream || _stream->Running()) return;
    _batchOps.reserve(MaxBatchOps);
    _batchVertices.reserve(MaxBatchVertices);
    const RasterOp* ops = _batchOps.data();
    const SDL_Vertex* vertices = _batchVertices.data();
    _streamRaster.Bind(_raster.Target());
    _stream->Begin([this, ops, vertices](size_t i) { Execute(_streamRaster, ops[i], vertices + ops[i].first); });
}

// The way in for each op on a surface target. Outside a batch the op is drawn at once. Inside one
// it is stored with its vertices, compared with the last batch while that still matches, and
// handed to the stream if that is running.
void Painter::Raster(const RasterOp& op, std::span<const SDL_Vertex> vertices)
{
    RasterOp kept = op;
    kept.count = vertices.size();
    if (!_batching) {
        if (_renderer) SDL_RenderFlush(_renderer); // anything SDL still holds goes first
        Execute(_raster, kept, vertices.data());
        Invalidate(); // the target no longer holds the last batch alone
        return;
    }
    // Only the stream needs these limits, since its pointers would dangle if a list grew; without
    // it the lists may grow freely. A vertex list too long for an empty batch is drawn directly,
    // after the held ops have run, so the order is kept.
    if (_stream && (_batchOps.size() >= MaxBatchOps || _batchVertices.size() + vertices.size() > MaxBatchVertices)) {
        _matching = false; // too big a frame to hold back: it is drawn as it comes
        Invalidate();
        RunBatch();
        if (vertices.size() > MaxBatchVertices) {
            Execute(_raster, kept, vertices.data());
            return;
        }
    }
    // An offset rather than a pointer, so it stays right when the vertex list moves.
    kept.first = _batchVertices.size();
    _batchVertices.insert(_batchVertices.end(), vertices.begin(), vertices.end());
    _batchOps.push_back(kept);
    // While the batch matches, nothing is published and nothing is drawn. At the first difference
    // the stream starts, and the Publish below hands it all the ops held so far, including those
    // that matched.
    if (_matching) {
        const size_t i = _batchOps.size() - 1;
        const bool same = i < _lastOps.size() && [&] {
            const RasterOp& was = _lastOps[i];
            return was.kind == kept.kind && was.source == kept.source && SameOp(was.from, kept.from)
                && SameOp(was.to, kept.to) && SameColor(was.color, kept.color) && was.blend == kept.blend
                && was.count == kept.count && was.first == kept.first
                && (kept.count == 0
                    || std::memcmp(_lastVertices.data() + was.first, vertices.data(), kept.count * sizeof(SDL_Vertex))
                        == 0);
        }();
        if (!same) {
            _matching = false;
            ArmStream();
        }
    }
    // Publishing comes last, once the op and its vertices are both stored, because the stream may
    // read them right away.
    if (_stream && _stream->Running()) _stream->Publish(_batchOps.size());
}

// Draws one op through the given raster. The raster is a parameter because the strips and the
// stream each use their own, with its own clip. The vertices pointer is already moved to the op's
// first vertex and is used only for triangles, which carry their colours themselves.
void Painter::Execute(SoftRaster& raster, const RasterOp& op, const SDL_Vertex* vertices) const
{
    switch (op.kind) {
    case RasterOp::Kind::Fill:
        raster.Fill(op.to, op.color, op.blend);
        break;
    case RasterOp::Kind::Copy:
        raster.Copy(op.source, op.from, op.to, op.color, op.blend);
        break;
    case RasterOp::Kind::Triangles:
        raster.Triangles(op.source, { vertices, op.count });
        break;
    }
}

// Draws what is held and empties the lists. It also runs in the middle of a batch, before SDL
// draws or when the batch is full, and then starts the stream again for the ops that follow.
void Painter::RunBatch()
{
    // What the stream thread has not drawn yet is drawn here, over the strips.
    const size_t first = _stream && _stream->Running() ? _stream->Stop() : 0;
    if (_batchOps.size() <= first) {
        _batchOps.clear();
        _batchVertices.clear();
        if (_batching) ArmStream();
        return;
    }
    if (_renderer) SDL_RenderFlush(_renderer);
    SDL_Surface* target = _raster.Target();
    const int count = _bands ? _bands->Count() : 1;
    if (target && count > 1) {
        // Each strip draws every op clipped to it, in the same order. More strips than
        // threads even out frames whose busy parts sit in one place.
        const int strips = count * StripsPerThread;
        // Rounded up so that the strips cover the last rows. A height of 1920 in 28 strips gives
        // 69 rows each, 1932 in all. On a very low target the last strips may lie wholly below it.
        const int height = (target->h + strips - 1) / strips;
        _bands->Run(strips, [&](int strip) {
            // One raster per thread, since the clip is part of its state. It is bound again for
            // each strip because the target can change between runs.
            thread_local SoftRaster raster;
            raster.Bind(target);
            raster.SetClip({ 0, strip * height, target->w, height });
            for (size_t i = first; i < _batchOps.size(); ++i)
                Execute(raster, _batchOps[i], _batchVertices.data() + _batchOps[i].first);
        });
    } else if (target) {
        for (size_t i = first; i < _batchOps.size(); ++i)
            Execute(_raster, _batchOps[i], _batchVertices.data() + _batchOps[i].first);
    }
    _batchOps.clear();
    _batchVertices.clear();
    if (_batching) ArmStream();
}

// A surface takes precedence over a texture. With neither, or when the query fails, both sizes
// stay 0 and the result is false.
bool Painter::TextureSize(PaintTexture texture, int& w, int& h) const
{
    w = h = 0;
    if (texture.pixels) {
        w = texture.pixels->w;
        h = texture.pixels->h;
    } else if (texture.texture) {
        SDL_QueryTexture(texture.texture, nullptr, nullptr, &w, &h);
    }
    return w > 0 && h > 0;
}

void Painter::Image(PaintTexture texture, const SDL_Rect* src, Rect dst, Color color, bool opaque)
{
    if ((!_renderer && !Direct()) || !texture || dst.width <= 0 || dst.height <= 0 || color.a <= 0) return;
    const SDL_Color c = ToSdl(color);
    // Blending is left out only if the alpha byte is full as well; 0.999 already rounds to 255.
    const SDL_BlendMode blend = opaque && c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    // Turns y up into y down: on a screen 1920 high, a rectangle at y 100 with height 50 starts at
    // 1770 from the top.
    SDL_FRect d { dst.x, _screenHeight - dst.y - dst.height, dst.width, dst.height };
    if (_clearPending) FlushClear();
    if (Reads(texture)) {
        const SDL_Rect whole { 0, 0, texture.pixels->w, texture.pixels->h };
        RasterOp op;
        op.kind = RasterOp::Kind::Copy;
        // Only the pointer is held, so in a batch the surface has to stay alive and unchanged
        // until the op has been drawn.
        op.source = texture.pixels;
        op.from = src ? *src : whole;
        op.to = Snap(d);
        op.color = c;
        op.blend = blend == SDL_BLENDMODE_BLEND;
        Raster(op);
    } else if (texture.texture && _renderer) {
        RunBatch(); // what is batched is drawn before SDL draws
        // SDL keeps tint, alpha and blend mode on the texture, so they are set for each copy;
        // otherwise the values of an earlier draw would apply.
        SDL_SetTextureColorMod(texture.texture, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(texture.texture, c.a);
        SDL_SetTextureBlendMode(texture.texture, blend);
        SDL_RenderCopyF(_renderer, texture.texture, src, &d);
    } else {
        return;
    }
    if (Recording()) {
        PaintOp op;
        op.texture = texture.texture;
        op.pixels = texture.pixels;
        op.hasSrc = src != nullptr;
        if (src) op.src = *src;
        op.dst = d;
        op.color = c;
        op.blend = blend;
        _record->push_back(std::move(op));
    }
    ++_drawCalls;
}

// Corners run bottom left, bottom right, top right, top left, with y up, while v grows downwards.
// A mirrored or rotated mapping fails the test and is drawn as two triangles.
void Painter::Quad(PaintTexture texture, const Vec2 corners[4], const Vec2 uvs[4], Color color, bool opaque)
{
    // An axis-aligned quad with an unrotated texture mapping is a plain copy.
    const bool aligned = corners[0].x == corners[3].x && corners[1].x == corners[2].x && corners[0].y == corners[1].y
        && corners[2].y == corners[3].y && corners[1].x > corners[0].x && corners[3].y > corners[0].y;
    const bool uvAligned = uvs[0].x == uvs[3].x && uvs[1].x == uvs[2].x && uvs[0].y == uvs[1].y && uvs[2].y == uvs[3].y
        && uvs[1].x > uvs[0].x && uvs[3].y < uvs[0].y;
    int tw = 0, th = 0;
    if (aligned && uvAligned && TextureSize(texture, tw, th)) {
        // The top edge takes its v from corner 3. On a texture 256 wide, u 0.25 is texel 64 and
        // can be copied, whereas u 0.3 is 76.8 and cannot.
        const float x0 = uvs[0].x * tw, x1 = uvs[1].x * tw, y0 = uvs[3].y * th, y1 = uvs[0].y * th;
        // Whole texels only; a fractional source (rare: fills cut mid-texel) takes the geometry path.
        if (x0 == std::floor(x0) && x1 == std::floor(x1) && y0 == std::floor(y0) && y1 == std::floor(y1)) {
            SDL_Rect src { static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                static_cast<int>(y1 - y0) };
            Image(texture, &src,
                { corners[0].x, corners[0].y, corners[1].x - corners[0].x, corners[3].y - corners[0].y }, color,
                opaque);
            return;
        }
    }
    PaintVertex v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = { corners[i], uvs[i], color };
    static const int indices[6] = { 0, 1, 2, 0, 2, 3 };
    Triangles(texture, v, indices);
}

// Accepts four vertices in any order if they share one colour and sit exactly on the four corners
// of a box with some area. Each corner sets its own bit, 1, 2, 4 or 8; two vertices on the same
// corner leave a bit unset, so the sum misses 15.
bool Painter::AlignedBox(const PaintVertex* const q[4], Rect& box)
{
    const Color color = q[0]->color;
    float minX = q[0]->position.x, maxX = minX, minY = q[0]->position.y, maxY = minY;
    for (int k = 1; k < 4; ++k) {
        if (!(q[k]->color == color)) return false;
        minX = std::min(minX, q[k]->position.x);
        maxX = std::max(maxX, q[k]->position.x);
        minY = std::min(minY, q[k]->position.y);
        maxY = std::max(maxY, q[k]->position.y);
    }
    if (!(maxX > minX && maxY > minY)) return false;
    int seen = 0;
    for (int k = 0; k < 4; ++k) {
        const bool left = q[k]->position.x == minX, right = q[k]->position.x == maxX;
        const bool bottom = q[k]->position.y == minY, top = q[k]->position.y == maxY;
        if (!(left || right) || !(bottom || top)) return false;
        seen |= 1 << ((right ? 1 : 0) + (top ? 2 : 0));
    }
    if (seen != 15) return false;
    box = { minX, minY, maxX - minX, maxY - minY };
    return true;
}

// Finds the whole-texel source rectangle for a box. The first loop takes one coordinate per side,
// the second checks that both vertices of a side agree. Mirrored mappings are refused, as a copy
// cannot express them.
bool Painter::AlignedQuadRects(
    const PaintVertex* const q[4], int textureWidth, int textureHeight, SDL_Rect& src, Rect& box)
{
    if (!AlignedBox(q, box)) return false;
    // Texture coordinates that follow the box unrotated: one u per side, one v per edge.
    float u0 = 0, u1 = 0, vTop = 0, vBottom = 0;
    for (int k = 0; k < 4; ++k) {
        const bool left = q[k]->position.x == box.x, bottom = q[k]->position.y == box.y;
        (left ? u0 : u1) = q[k]->uv.x;
        (bottom ? vBottom : vTop) = q[k]->uv.y;
    }
    for (int k = 0; k < 4; ++k) {
        const bool left = q[k]->position.x == box.x, bottom = q[k]->position.y == box.y;
        if (q[k]->uv.x != (left ? u0 : u1) || q[k]->uv.y != (bottom ? vBottom : vTop)) return false;
    }
    if (!(u1 > u0 && vBottom > vTop)) return false;
    // Allows for float error, but not for a real fraction: 1/3 of 300 texels counts as 100, while
    // 0.3 of 256 is 76.8, is 0.2 away from 77 and is refused.
    auto texel = [](float f, int size, int& out) {
        const float t = f * size;
        out = static_cast<int>(std::lround(t));
        return std::fabs(t - out) < 1e-3f;
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!texel(u0, textureWidth, x0) || !texel(u1, textureWidth, x1) || !texel(vTop, textureHeight, y0)
        || !texel(vBottom, textureHeight, y1)) {
        return false;
    }
    src = { x0, y0, x1 - x0, y1 - y0 };
    return src.w > 0 && src.h > 0;
}

// Draws the quad as a fill or a copy if it can. False means nothing was drawn and the caller has
// to send the triangles.
bool Painter::AlignedQuad(PaintTexture texture, const PaintVertex* const q[4], bool opaque)
{
    Rect box;
    if (!texture) {
        if (!AlignedBox(q, box)) return false;
        FillRect(box, q[0]->color);
        return true;
    }
    int tw = 0, th = 0;
    SDL_Rect src;
    if (!TextureSize(texture, tw, th) || !AlignedQuadRects(q, tw, th, src, box)) return false;
    Image(texture, &src, box, q[0]->color, opaque);
    return true;
}

// Adds a copy to the recording without drawing it or counting a draw call. The flip of y and the
// choice of blend mode have to stay the same as in Image, or the recording would differ from a
// real copy.
void Painter::NotePlainCopy(PaintTexture texture, const SDL_Rect* src, Rect dst, Color color, bool opaque)
{
    if (!_record) return;
    PaintOp op;
    op.texture = texture.texture;
    op.pixels = texture.pixels;
    op.hasSrc = src != nullptr;
    if (src) op.src = *src;
    op.dst = { dst.x, _screenHeight - dst.y - dst.height, dst.width, dst.height };
    op.color = ToSdl(color);
    op.blend = opaque && op.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    _record->push_back(std::move(op));
}

// Picks out quads that can be filled or copied and gathers the other triangles into one draw. A
// quad is two triangles indexed like 0, 1, 2, 0, 2, 3. Triangles with an index out of range are
// dropped, and so are one or two indices left at the end. Quads are drawn as they are met, the
// gathered triangles after them.
void Painter::Mesh(
    PaintTexture texture, std::span<const PaintVertex> vertices, std::span<const int> indices, bool opaque)
{
    _batch.clear();
    auto valid = [&](size_t i) { return indices[i] >= 0 && static_cast<size_t>(indices[i]) < vertices.size(); };
    size_t i = 0;
    while (i + 2 < indices.size()) {
        if (!valid(i) || !valid(i + 1) || !valid(i + 2)) {
            i += 3;
            continue;
        }
        if (i + 5 < indices.size() && indices[i + 3] == indices[i] && indices[i + 4] == indices[i + 2]
            && valid(i + 5)) {
            const PaintVertex* const q[4] = { &vertices[indices[i]], &vertices[indices[i + 1]],
                &vertices[indices[i + 2]], &vertices[indices[i + 5]] };
            if (AlignedQuad(texture, q, opaque)) {
                i += 6;
                continue;
            }
        }
        for (int k = 0; k < 3; ++k)
            _batch.push_back(vertices[indices[i + k]]);
        i += 3;
    }
    if (!_batch.empty()) {
        // The list is held in a local while it is drawn, then swapped back so the next mesh can
        // reuse its memory.
        std::vector<PaintVertex> batch;
        batch.swap(_batch);
        Triangles(texture, batch, {});
        batch.swap(_batch);
    }
}

// Cuts a triangle at the middle of its sides into four of half the size until its longer extent
// times the texture size is within the limit. An extent of 400 with a 1024 texture starts at
// 409,600 and is at 51,200 after three rounds. The depth limit ends the recursion for huge
// triangles, at 65,536 pieces at most.
void Painter::SplitTriangle(const PaintVertex& a, const PaintVertex& b, const PaintVertex& c, float texSize, int depth)
{
    const float minX = std::min({ a.position.x, b.position.x, c.position.x });
    const float maxX = std::max({ a.position.x, b.position.x, c.position.x });
    const float minY = std::min({ a.position.y, b.position.y, c.position.y });
    const float maxY = std::max({ a.position.y, b.position.y, c.position.y });
    if (std::max(maxX - minX, maxY - minY) * texSize <= MaxTriangleTexels || depth >= 8) {
        _split.push_back(a);
        _split.push_back(b);
        _split.push_back(c);
        return;
    }
    auto mid = [](const PaintVertex& p, const PaintVertex& q) {
        return PaintVertex { (p.position + q.position) * 0.5f, (p.uv + q.uv) * 0.5f,
            { (p.color.r + q.color.r) * 0.5f, (p.color.g + q.color.g) * 0.5f, (p.color.b + q.color.b) * 0.5f,
                (p.color.a + q.color.a) * 0.5f } };
    };
    const PaintVertex ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
    SplitTriangle(a, ab, ca, texSize, depth + 1);
    SplitTriangle(ab, b, bc, texSize, depth + 1);
    SplitTriangle(ca, bc, c, texSize, depth + 1);
    SplitTriangle(ab, bc, ca, texSize, depth + 1);
}

// Sends triangles on to DrawGeometry, cut up first when SDL's software renderer is to draw them
// with a texture. No indices means a plain list, three vertices per triangle. Indices are not
// checked here, so callers must pass valid ones.
void Painter::Triangles(PaintTexture texture, std::span<const PaintVertex> vertices, std::span<const int> indices)
{
    if ((!_renderer && !Direct()) || vertices.empty()) return;
    int tw = 0, th = 0;
    if (texture && _software && !Reads(texture) && TextureSize(texture, tw, th)) {
        const float texSize = static_cast<float>(std::max(tw, th));
        _split.clear();
        const size_t count = indices.empty() ? vertices.size() : indices.size();
        for (size_t i = 0; i + 2 < count; i += 3) {
            auto at = [&](size_t k) -> const PaintVertex& {
                return vertices[indices.empty() ? k : static_cast<size_t>(indices[k])];
            };
            SplitTriangle(at(i), at(i + 1), at(i + 2), texSize, 0);
        }
        // An equal count without indices means no triangle was cut, so the caller's own list can
        // be used as it is.
        if (_split.size() != count || !indices.empty()) {
            std::vector<PaintVertex> pieces;
            pieces.swap(_split);
            DrawGeometry(texture, pieces, {});
            pieces.swap(_split);
            return;
        }
    }
    DrawGeometry(texture, vertices, indices);
}

// Converts vertices to SDL's form, with y down and byte colours, and draws them on the surface or
// through the renderer. If all the alphas round to 0 it returns early, and a pending clear stays
// pending.
void Painter::DrawGeometry(PaintTexture texture, std::span<const PaintVertex> vertices, std::span<const int> indices)
{
    std::vector<SDL_Vertex>& out = _vertices;
    out.resize(vertices.size());
    bool anyVisible = false;
    for (size_t i = 0; i < vertices.size(); ++i) {
        const PaintVertex& v = vertices[i];
        out[i].position = { v.position.x, _screenHeight - v.position.y };
        out[i].color = ToSdl(v.color);
        out[i].tex_coord = { v.uv.x, v.uv.y };
        anyVisible |= out[i].color.a > 0;
    }
    if (!anyVisible) return;
    if (_clearPending) FlushClear();
    const bool direct = Reads(texture);
    if (direct || Recording()) {
        // Indexed lists become plain ones: what the rasteriser and the recording take.
        if (!indices.empty()) {
            _expanded.clear();
            for (int i : indices)
                _expanded.push_back(out[static_cast<size_t>(i)]);
        }
    }
    const std::span<const SDL_Vertex> list
        = indices.empty() ? std::span<const SDL_Vertex>(out) : std::span<const SDL_Vertex>(_expanded);
    if (direct) {
        RasterOp op;
        op.kind = RasterOp::Kind::Triangles;
        op.source = texture.pixels;
        Raster(op, list);
    } else {
        if (!_renderer || (!texture.texture && texture.pixels)) return;
        RunBatch(); // what is batched is drawn before SDL draws
        if (texture.texture) {
            // Sets the texture's tint back to neutral, which an earlier Image call may have
            // changed; here the vertex colours do the tinting.
            SDL_SetTextureColorMod(texture.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(texture.texture, 255);
            SDL_SetTextureBlendMode(texture.texture, SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(_renderer, texture.texture, out.data(), static_cast<int>(out.size()),
            indices.empty() ? nullptr : indices.data(), static_cast<int>(indices.size()));
    }
    if (Recording()) {
        PaintOp op;
        op.kind = PaintOp::Kind::Geometry;
        op.texture = texture.texture;
        op.pixels = texture.pixels;
        op.vertices.assign(list.begin(), list.end());
        _record->push_back(std::move(op));
    }
    ++_drawCalls;
}

// Fills a rectangle, blending only when it is not fully opaque. An opaque fill that covers the
// whole view while a clear is pending takes the place of that clear, so the screen is painted once
// instead of twice.
void Painter::FillRect(Rect rect, Color color)
{
    if ((!_renderer && !Direct()) || rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
    const SDL_Color c = ToSdl(color);
    const SDL_BlendMode blend = c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    SDL_FRect r { rect.x, _screenHeight - rect.y - rect.height, rect.width, rect.height };
    auto recordFill = [&] {
        if (Recording()) {
            PaintOp op;
            op.kind = PaintOp::Kind::Fill;
            op.dst = r;
            op.color = c;
            op.blend = blend;
            _record->push_back(std::move(op));
        }
        ++_drawCalls;
    };
    if (_clearPending) {
        SDL_Rect view {};
        float scaleX = 1, scaleY = 1;
        if (Direct()) {
            view = { 0, 0, _raster.Target()->w, _raster.Target()->h };
        } else {
            SDL_RenderGetViewport(_renderer, &view);
            SDL_RenderGetScale(_renderer, &scaleX, &scaleY);
        }
        // The viewport must start at the origin and the scale must be 1, otherwise the rectangle's
        // numbers could not be compared with the view's size.
        const bool whole = c.a == 255 && view.x == 0 && view.y == 0 && scaleX == 1 && scaleY == 1 && r.x <= 0
            && r.y <= 0 && r.x + r.w >= static_cast<float>(view.w) && r.y + r.h >= static_cast<float>(view.h);
        if (whole) _clearColor = c;
        FlushClear();
        if (whole) {
            // The clear has already painted the fill, but it is still recorded and counted as one.
            recordFill();
            return;
        }
    }
    if (Direct()) {
        RasterOp op;
        op.to = Snap(r);
        op.color = c;
        op.blend = blend == SDL_BLENDMODE_BLEND;
        Raster(op);
    } else {
        RunBatch(); // what is batched is drawn before SDL draws
        SDL_SetRenderDrawBlendMode(_renderer, blend);
        SDL_SetRenderDrawColor(_renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(_renderer, &r);
    }
    recordFill();
}

// Only remembers the colour; the clear happens before the next visible draw. A second call before
// that replaces the first colour. A frame that draws nothing needs FlushClear to be cleared at
// all.
void Painter::DeferClear(Color color)
{
    _clearPending = true;
    _clearColor = ToSdl(color);
}

// Carries out a pending clear once. On a surface it is an ordinary op that covers the target
// without blending, so it can be batched and compared like the others. It is neither recorded nor
// counted as a draw call.
void Painter::FlushClear()
{
    if (!_clearPending) return;
    _clearPending = false;
    if (Direct()) {
        RasterOp op;
        op.to = { 0, 0, _raster.Target()->w, _raster.Target()->h };
        op.color = _clearColor;
        op.blend = false;
        Raster(op);
        return;
    }
    if (!_renderer) return;
    SDL_SetRenderDrawColor(_renderer, _clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    SDL_RenderClear(_renderer);
}

// Builds a quad per segment, plus wedges at the joints, and draws them all in one call without a
// texture. A closed line gets one more segment, from the last point back to the first. A width
// that is zero, negative or NaN draws nothing.
void Painter::Polyline(std::span<const Vec2> points, float width, Color color, bool closed)
{
    if (points.size() < 2 || !(width > 0) || color.a <= 0) return;
    const float half = width * 0.5f;
    std::vector<PaintVertex>& v = _lineVertices;
    std::vector<int>& idx = _lineIndices;
    v.clear();
    idx.clear();
    const size_t segments = closed ? points.size() : points.size() - 1;
    v.reserve(segments * 4);
    idx.reserve(segments * 12);
    Vec2 prevNormal;
    bool havePrev = false;
    for (size_t s = 0; s < segments; ++s) {
        const Vec2 a = points[s];
        const Vec2 b = points[(s + 1) % points.size()];
        const Vec2 d = b - a;
        const float len = std::sqrt(d.x * d.x + d.y * d.y);
        // Repeated points would divide by zero below. As the previous normal is kept, the next
        // joint still connects to the last segment that was drawn.
        if (len < 1e-6f) continue;
        // The normal is scaled to half the width: from (0, 0) to (10, 0) with width 4 it is (0,
        // 2), so the quad reaches from y -2 to 2.
        const Vec2 n { -d.y / len * half, d.x / len * half };
        const int base = static_cast<int>(v.size());
        v.push_back({ a + n, {}, color });
        v.push_back({ b + n, {}, color });
        v.push_back({ b - n, {}, color });
        v.push_back({ a - n, {}, color });
        for (int i : { 0, 1, 2, 0, 2, 3 })
            idx.push_back(base + i);
        if (havePrev) {
            // Bevel joint: fill the wedge between the previous segment's end and this start.
            const int j = static_cast<int>(v.size());
            v.push_back({ a, {}, color });
            v.push_back({ a + prevNormal, {}, color });
            v.push_back({ a - prevNormal, {}, color });
            // One triangle on each side of the line, so the outer gap is filled whichever way the
            // line turns.
            for (int i : { j, j + 1, base + 0, j, j + 2, base + 3 })
                idx.push_back(i);
        }
        prevNormal = n;
        havePrev = true;
    }
    Triangles(nullptr, v, idx);
}

} // namespace quill
