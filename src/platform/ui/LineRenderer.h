// A polyline: points joined by a line of a width and colour, drawn among the canvases by its
// sorting layer and order. Points are in the object's local space unless useWorldSpace is set
// (world space is screen pixels, y up).
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"

#include <vector>

namespace quill {

class LineRenderer : public Component {
public:
    LineRenderer();
    ~LineRenderer() override;

    std::vector<Vec3> points;
    float width = 4.0f;
    Color color;
    int sortingLayer = 0;
    int sortingOrder = 0;
    bool useWorldSpace = false;

    int PositionCount() const { return static_cast<int>(points.size()); }
    void SetPositionCount(int count);
    void SetPosition(int index, Vec3 point); // index checked
    void SetPositions(std::vector<Vec3> list) { points = std::move(list); }

    // For the renderer.
    std::vector<Vec2> ScreenPoints() const;
    float ScreenWidth() const; // the width in screen pixels
    Color DrawColor() const; // alpha x the enclosing fade groups
};

} // namespace quill
