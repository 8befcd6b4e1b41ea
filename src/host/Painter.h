// The low-level draw layer over SDL_Renderer: textured rectangles and quads with a colour,
// triangle lists, filled rectangles and polylines with a width. Positions are in screen pixels
// with the origin at the bottom left (the engine's convention); the painter flips them for SDL.
// Axis-aligned rectangles take SDL_RenderCopyF, the fastest path of the software renderer;
// everything else goes through SDL_RenderGeometry.
#pragma once

#include "platform/math/Vec.h"

#include <SDL.h>

#include <span>
#include <vector>

namespace quill {

struct PaintVertex {
    Vec2 position; // screen pixels, y up
    Vec2 uv;       // 0..1 across the texture, v from the top
    Color color;
};

class Painter {
public:
    Painter() = default;
    Painter(SDL_Renderer* renderer, int screenHeight);

    // src: the texture pixels to draw (top-left origin), null for the whole texture.
    void Image(SDL_Texture* texture, const SDL_Rect* src, Rect dst, Color color);
    // corners: lower left, lower right, upper right, upper left; uvs in the same order.
    void Quad(SDL_Texture* texture, const Vec2 corners[4], const Vec2 uvs[4], Color color);
    void Triangles(SDL_Texture* texture, std::span<const PaintVertex> vertices, std::span<const int> indices);
    void FillRect(Rect rect, Color color);
    void Polyline(std::span<const Vec2> points, float width, Color color, bool closed = false);

    SDL_Renderer* Renderer() const { return _renderer; }
    int DrawCalls() const { return _drawCalls; }
    void ResetStats() { _drawCalls = 0; }

private:
    SDL_Renderer* _renderer = nullptr;
    float _screenHeight = 1920;
    int _drawCalls = 0;
    std::vector<SDL_Vertex> _vertices; // reused by every geometry call
    std::vector<PaintVertex> _lineVertices;
    std::vector<int> _lineIndices;
};

} // namespace quill
