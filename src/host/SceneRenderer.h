// Draws the engine's widget tree into the host's screen every frame, through the painter, the
// glyph atlas and a cache of textures made from the widgets' pictures.
#pragma once

#include "host/GlyphAtlas.h"
#include "host/Painter.h"

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace quill {

class Engine;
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
    void DrawImage(const Image& image);
    void DrawLabel(const Label& label);
    void DrawLine(const LineRenderer& line);

    // A line of plain text with its baseline starting at `pen` (screen pixels, y up), for the
    // host's own overlays.
    void DrawText(std::string_view utf8, Vec2 pen, float pixelSize, Color color);

    // The texture of a picture's surface; made once per id and generation. opaque tells whether
    // every pixel has full alpha.
    SDL_Texture* TextureFor(SDL_Surface* surface, std::uint64_t id, std::uint32_t generation, bool* opaque = nullptr);
    SDL_Texture* TextureFor(const Texture& texture, bool* opaque = nullptr);

    Painter& GetPainter() { return _painter; }
    GlyphAtlas& Atlas() { return _atlas; }
    int ScreenWidth() const { return _screenWidth; }
    int ScreenHeight() const { return _screenHeight; }

private:
    struct CachedTexture {
        SDL_Texture* texture = nullptr;
        std::uint32_t generation = 0;
        bool opaque = false;
    };

    SDL_Renderer* _renderer = nullptr;
    int _screenWidth = 1080;
    int _screenHeight = 1920;
    Painter _painter;
    GlyphAtlas _atlas;
    std::unordered_map<std::uint64_t, CachedTexture> _textures;
    std::vector<PaintVertex> _vertices; // reused per mesh
};

} // namespace quill
