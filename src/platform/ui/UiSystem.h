// Wires the widgets into the engine's frame: before pointer input and after tweens (the late
// phase) it lays out every rectangle, refreshes button tints and rebuilds stale label geometry;
// in the input phase it dispatches pointer events. Also gives the renderer the drawing order.
#pragma once

#include <vector>

namespace quill {

class Canvas;
class Engine;
class Graphic;
class LineRenderer;

struct DrawItem {
    enum class Kind { Canvas, Polyline };
    Kind kind = Kind::Canvas;
    Canvas* canvas = nullptr; // Kind::Canvas: a root canvas, or a nested one overriding sorting...
    std::vector<Graphic*> graphics; // ...and its visible graphics, later ones on top
    LineRenderer* line = nullptr; // Kind::Polyline
    int sortingLayer = 0;
    int sortingOrder = 0;
};

class UiSystem {
public:
    // Adds the phase callbacks to the engine (once per engine). Widgets and widget tweens call
    // EnsureInstalled on the current engine themselves; hosts may call Install up front.
    static void Install(Engine& engine);
    static void EnsureInstalled();
    static bool IsInstalled(const Engine& engine);

    static void UpdateLayout(Engine& engine);

    // Drawing order: canvases and polylines by sorting layer, then sorting order, then scene
    // order; within a canvas its graphics in hierarchy order (later siblings on top). Only
    // what is switched on and enabled; nothing below a disabled canvas.
    static std::vector<DrawItem> DrawList(const Engine& engine);
};

} // namespace quill
