// Draws the engine's widget tree into the host's screen every frame, through the painter, the
// glyph atlas and a cache of textures made from the widgets' pictures.
#pragma once

#include "host/render/GlyphAtlas.h"
#include "host/render/Painter.h"

#include <SDL.h>
#include <cstdint>
#include <future>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quill {

class Engine;
struct DrawItem;
class Image;
class Label;
class LineRenderer;
class Texture;

class SceneRenderer {
public:
    SceneRenderer(SDL_Renderer* renderer, int screenWidth, int screenHeight);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void Draw(Engine& engine); // the whole widget tree, in drawing order
    // Sends the pictures the widget tree would draw, and whose pixels have not come yet, to the
    // decoding workers: called when a scene has loaded, so they decode while its first frame
    // runs its logic instead of holding up the drawing.
    void DecodeAhead(const Engine& engine);
    // Waits for the stretched pictures being baked on workers, so the next frame draws them
    // baked: scripts do before each frame, so every run draws the same pixels at the same frame.
    void FinishBakes();
    void DrawImage(const Image& image);
    void DrawLabel(const Label& label);
    void DrawLine(const LineRenderer& line);

    // A line of plain text with its baseline starting at `pen` (screen pixels, y up), for the
    // host's own overlays.
    void DrawText(std::string_view utf8, Vec2 pen, float pixelSize, Color color);

    // Draw straight into this surface, the software renderer's own ARGB8888 target (the
    // headless screen), instead of through SDL's blitter; null goes back. False for a surface
    // the painter cannot draw into.
    bool DrawInto(SDL_Surface* target, int bands = 0); // bands: see Painter::DrawInto

    // The texture of a picture's surface; made once per id and generation. opaque tells whether
    // every pixel has full alpha.
    SDL_Texture* TextureFor(SDL_Surface* surface, std::uint64_t id, std::uint32_t generation, bool* opaque = nullptr);
    // What the painter reads for a picture: its texture, or when drawing into a surface, its
    // own pixels.
    PaintTexture PictureFor(const Texture& texture, bool* opaque = nullptr);

    // A copy of an area of a picture in ARGB8888 that shares nothing with it, so another thread
    // may read and free it while the picture is drawn: a blit would link the picture's blit map
    // to the copy, and freeing the copy would then change the picture's map under the drawing.
    // Null when the area leaves the picture.
    static SDL_Surface* CopyArea(SDL_Surface* source, const SDL_Rect& area);

    Painter& GetPainter() { return _painter; }
    GlyphAtlas& Atlas() { return _atlas; }
    int ScreenWidth() const { return _screenWidth; }
    int ScreenHeight() const { return _screenHeight; }

private:
    bool DecodeAhead(const std::vector<DrawItem>& list); // true: some are still decoding
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        std::uint32_t generation = 0;
        bool opaque = false;
        bool scanned = false; // opaque is known for this generation
    };

    // SDL's software renderer only (a window without a GPU): a stretched or tinted copy drawn
    // the same way on two frames in a row is baked into a texture of its drawn size and colour,
    // so later frames copy it unscaled and unmodulated (several times cheaper); waiting a frame
    // keeps start-up and animated sizes from paying for bakes used once. Drawing into a surface
    // bakes nothing: it scales and tints in the one pass. On any software path a picture region
    // of one colour is a filled rectangle.
    // The stretch and tint run on a worker (10-25 ms for a whole screen): until they are done
    // the picture is drawn as before, scaled as it is copied.
    struct BakeResult {
        SDL_Surface* surface = nullptr;
        bool opaque = false;
    };
    struct Baked {
        SDL_Texture* texture = nullptr;
        SDL_Surface* surface = nullptr; // drawing into a surface: the baked pixels themselves
        bool opaque = false;
        long long lastFrame = 0;
        size_t bytes = 0;
        std::future<BakeResult> pending; // valid while the worker bakes it
    };
    struct BakeKey {
        std::uint64_t id;
        std::uint32_t generation;
        int sx, sy, sw, sh, dw, dh;
        std::uint32_t rgb;
        friend bool operator==(const BakeKey&, const BakeKey&) = default;
    };
    struct BakeKeyHash {
        size_t operator()(const BakeKey& k) const;
    };
    struct UniformKey {
        std::uint64_t id;
        std::uint32_t generation;
        int sx, sy, sw, sh;
        friend bool operator==(const UniformKey&, const UniformKey&) = default;
    };
    struct UniformKeyHash {
        size_t operator()(const UniformKey& k) const;
    };
    const Baked* Bake(const Texture& texture, const SDL_Rect& src, int width, int height, Color tint);
    bool TakeBake(Baked& baked, bool wait); // the worker's pixels into place once they are done
    static void FreeBake(Baked& baked);
    std::optional<SDL_Color> UniformColor(const Texture& texture, const SDL_Rect& src);
    void DropStaleBakes();

    SDL_Renderer* _renderer = nullptr;
    int _screenWidth = 1080;
    int _screenHeight = 1920;
    Painter _painter;
    GlyphAtlas _atlas;
    std::unordered_map<std::uint64_t, CachedTexture> _textures;
    std::vector<PaintVertex> _vertices; // reused per mesh
    std::vector<PaintVertex> _leftover;
    std::unordered_map<BakeKey, Baked, BakeKeyHash> _bakes;
    std::unordered_map<BakeKey, long long, BakeKeyHash> _bakeCandidates; // first seen: frame
    std::unordered_map<UniformKey, std::optional<SDL_Color>, UniformKeyHash> _uniform;
    size_t _bakedBytes = 0;
    // A picture fading in whose pixels are not there yet is left out of a frame rather than
    // holding it up, except in a scene's first frame, which shows whole: the pictures sent to
    // the workers by this frame (left out whatever their progress, so a script's frames are
    // the same every run), and in a paced run those still decoding.
    std::unordered_set<std::uint64_t> _sentThisFrame;
    bool _wholeNextFrame = true;
    bool _whole = true;
    long long _frame = 0;
    std::uint64_t _scenesSeen = 0; // the engine's scene loads at the last drawn frame
    static constexpr size_t MaxBakedBytes = 96u << 20;
    static constexpr size_t PictureBudgetBytes = 12u << 20; // decoded pictures kept beyond what is drawn
    static constexpr long long PictureIdleFrames = 120; // drawn frames without a picture before it may go
    static constexpr long long BakeKeepFrames = 120;
};

} // namespace quill
