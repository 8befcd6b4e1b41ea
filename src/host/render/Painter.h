// The low-level draw layer over SDL_Renderer: textured rectangles and quads with a colour,
// triangle lists, filled rectangles and polylines with a width. Positions are in screen pixels
// with the origin at the bottom left (the engine's convention); the painter flips them for SDL.
// Axis-aligned rectangles take SDL_RenderCopyF, the fastest path of the software renderer;
// everything else goes through SDL_RenderGeometry. Two facts of SDL 2.26's software renderer
// shape this: blending with a colour or alpha modulation costs about four times a plain blend,
// and opaque pixels copied without blending cost a tenth of it, so opaque pictures drawn at
// full alpha skip blending; and its textured-triangle filler overflows (reads far outside the
// texture and crashes) once a triangle's size times the texture's size passes about 5e5, so
// textured triangles are cut into pieces below that. A painter told to draw into a surface
// (the headless screen) does its pixels itself with SoftRaster, SDL's blitter only for textures
// whose pixels it was not given.
#pragma once

#include "host/render/RasterBands.h"
#include "host/render/RasterStream.h"
#include "host/render/SoftRaster.h"
#include "platform/math/Vec.h"

#include <SDL.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quill {

// What a draw call reads: an SDL texture, the same pixels as a surface, or both.
struct PaintTexture {
    SDL_Texture* texture = nullptr; // for SDL_Renderer
    SDL_Surface* pixels = nullptr; // for a painter drawing into a surface
    PaintTexture() = default;
    PaintTexture(std::nullptr_t) { }
    PaintTexture(SDL_Texture* t)
        : texture(t)
    {
    }
    PaintTexture(SDL_Texture* t, SDL_Surface* p)
        : texture(t)
        , pixels(p)
    {
    }
    explicit operator bool() const { return texture || pixels; }
};

struct PaintVertex {
    Vec2 position; // screen pixels, y up
    Vec2 uv; // 0..1 across the texture, v from the top
    Color color;
};

// One SDL call the painter made, as recorded for benchmarks that replay a frame with plain SDL.
struct PaintOp {
    enum class Kind { Copy, Fill, Geometry };
    Kind kind = Kind::Copy;
    SDL_Texture* texture = nullptr;
    SDL_Surface* pixels = nullptr; // what a painter drawing into a surface read instead
    SDL_Rect src {};
    bool hasSrc = false;
    SDL_FRect dst {};
    SDL_Color color {};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> vertices; // Geometry
};

class Painter {
public:
    Painter() = default;
    Painter(SDL_Renderer* renderer, int screenHeight);

    // src: the texture pixels to draw (top-left origin), null for the whole texture. opaque:
    // every pixel of the texture has full alpha.
    void Image(PaintTexture texture, const SDL_Rect* src, Rect dst, Color color, bool opaque = false);
    // corners: lower left, lower right, upper right, upper left; uvs in the same order.
    void Quad(PaintTexture texture, const Vec2 corners[4], const Vec2 uvs[4], Color color, bool opaque = false);
    void Triangles(PaintTexture texture, std::span<const PaintVertex> vertices, std::span<const int> indices);
    // A widget mesh: its axis-aligned quads (index pattern a b c a c d) become plain copies or
    // fills, the rest goes out as one batch of triangles.
    void Mesh(
        PaintTexture texture, std::span<const PaintVertex> vertices, std::span<const int> indices, bool opaque = false);
    void FillRect(Rect rect, Color color);

    // Draw straight into this ARGB8888 surface, which must be the software renderer's own
    // target at full viewport and scale 1; null goes back to SDL_Renderer. False (and no
    // change) for a surface of another format. bands: how many threads draw a batch, each its
    // own strip of the target; 0 for one per core.
    bool DrawInto(SDL_Surface* target, int bands = 0);
    bool Direct() const { return _raster.Target() != nullptr; }

    // Between these, direct draws are collected and run at the end over the bands at once (the
    // pixels are the same as drawing them one by one). Elsewhere each draw happens at once.
    void BeginBatch();
    void EndBatch();

    // A still screen costs next to nothing: with this on, a batch that repeats the last drawn
    // batch operation for operation (same pictures, places, colours, vertices and picture
    // versions) is not drawn at all, since the target still holds its pixels. Whatever else
    // draws into the target must call Invalidate.
    void SetSkipUnchanged(bool on);
    void NoteSourceVersion(std::uint64_t id, std::uint64_t version); // a picture's pixels, as drawn this batch
    void Invalidate(); // the next batch is drawn whatever it holds
    bool LastBatchSkipped() const { return _lastSkipped; }

    // A clear of the whole target that waits for the first draw: when that draw is an opaque
    // fill of the whole target it becomes the clear, so a frame that starts with an opaque
    // background writes the screen once instead of twice. FlushClear clears if still pending.
    void DeferClear(Color color);
    void FlushClear();
    void Polyline(std::span<const Vec2> points, float width, Color color, bool closed = false);

    // The texel rectangle and screen box of an axis-aligned quad whose texture mapping follows
    // the box unrotated and lands on whole texels; false for anything else.
    static bool AlignedQuadRects(
        const PaintVertex* const q[4], int textureWidth, int textureHeight, SDL_Rect& src, Rect& box);
    static bool AlignedBox(const PaintVertex* const q[4], Rect& box); // the box alone, for untextured quads

    // Benchmarks replay what a plain SDL program would call; when the renderer draws something
    // cheaper in its place it notes the plain call here and draws with recording suspended.
    void NotePlainCopy(PaintTexture texture, const SDL_Rect* src, Rect dst, Color color, bool opaque);
    void SuspendRecording(bool on) { _suspended = on; }

    SDL_Renderer* Renderer() const { return _renderer; }
    bool Software() const { return _software; }
    static constexpr float MaxTriangleTexels = 2.5e5f; // a textured triangle's extent x texture size, software
    int DrawCalls() const { return _drawCalls; }
    void Record(std::vector<PaintOp>* ops) { _record = ops; } // null: stop recording
    void ResetStats() { _drawCalls = 0; }

private:
    bool AlignedQuad(PaintTexture texture, const PaintVertex* const q[4], bool opaque);
    bool Recording() const { return _record && !_suspended; }
    bool Reads(PaintTexture texture) const { return Direct() && (!texture || SoftRaster::CanSample(texture.pixels)); }
    bool TextureSize(PaintTexture texture, int& w, int& h) const;
    void DrawGeometry(PaintTexture texture, std::span<const PaintVertex> vertices, std::span<const int> indices);
    void SplitTriangle(const PaintVertex& a, const PaintVertex& b, const PaintVertex& c, float texSize, int depth);

    // A direct draw, done now or kept for the batch.
    struct RasterOp {
        enum class Kind { Fill, Copy, Triangles } kind = Kind::Fill;
        const SDL_Surface* source = nullptr;
        SDL_Rect from {}, to {};
        SDL_Color color {};
        bool blend = true;
        size_t first = 0, count = 0; // vertices in _batchVertices
    };
    void Raster(const RasterOp& op, std::span<const SDL_Vertex> vertices = {});
    void Execute(SoftRaster& raster, const RasterOp& op, const SDL_Vertex* vertices) const;
    void RunBatch(); // draws what the batch holds, and goes on batching
    void ArmStream(); // the stream thread follows the batch from its start
    // Where this batch differs from the last one drawn, in the target's pixels: the old and new
    // places of the ops that changed. False when all of it is to be drawn again.
    bool ChangedAreas(std::vector<SDL_Rect>& areas) const;
    std::vector<SDL_Rect> _changed; // ChangedAreas' answer, kept to reuse its storage

    SDL_Renderer* _renderer = nullptr;
    float _screenHeight = 1920;
    int _drawCalls = 0;
    bool _software = false;
    std::vector<PaintOp>* _record = nullptr;
    bool _suspended = false;
    bool _clearPending = false;
    SDL_Color _clearColor {};
    SoftRaster _raster;
    std::unique_ptr<RasterBands> _bands;
    static constexpr int StripsPerThread = 4;
    // The stream reads the batch while it grows, so its storage never moves: a batch that
    // outgrows it is drawn and starts again.
    static constexpr size_t MaxBatchOps = 4096;
    static constexpr size_t MaxBatchVertices = size_t(1) << 16;
    bool _batching = false;
    bool _skipUnchanged = false;
    bool _matching = false; // this batch has so far repeated the last drawn one
    bool _lastValid = false; // the target holds _lastOps as drawn
    bool _lastSkipped = false;
    std::uint64_t _sourceVersions = 0, _lastSourceVersions = 0; // a hash of NoteSourceVersion calls
    std::vector<RasterOp> _lastOps;
    std::vector<SDL_Vertex> _lastVertices;
    std::vector<RasterOp> _batchOps;
    std::vector<SDL_Vertex> _batchVertices;
    SoftRaster _streamRaster; // the stream thread's
    std::unique_ptr<RasterStream> _stream; // last: stops before what it reads goes
    std::vector<SDL_Vertex> _vertices; // reused by every geometry call
    std::vector<SDL_Vertex> _expanded; // an indexed list as a plain one
    std::vector<PaintVertex> _batch; // triangles of a mesh that are no aligned quads
    std::vector<PaintVertex> _split; // textured triangles cut for the software renderer
    std::vector<PaintVertex> _lineVertices;
    std::vector<int> _lineIndices;
};

} // namespace quill
