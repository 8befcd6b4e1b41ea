// A polyline: points joined by a line of a width and colour, drawn among the canvases by its
// sorting layer and order. Points are in the object's local space unless useWorldSpace is set
// (world space is screen pixels, y up).
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/scene/Redraw.h"

#include <vector>

namespace quill {

class LineRenderer : public Component {
public:
    LineRenderer();
    ~LineRenderer() override;

    const std::vector<Vec3>& Points() const { return _points; }
    int PositionCount() const { return static_cast<int>(_points.size()); }
    void SetPositionCount(int count);
    void SetPosition(int index, Vec3 point); // index checked
    void SetPositions(std::vector<Vec3> list) { Redraw::Change(_points, std::move(list)); }
    float Width() const { return _width; }
    void SetWidth(float width) { Redraw::Change(_width, width); }
    Color GetColor() const { return _color; }
    void SetColor(Color color) { Redraw::Change(_color, color); }
    int SortingLayer() const { return _sortingLayer; }
    void SetSortingLayer(int layer) { Redraw::Change(_sortingLayer, layer); }
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { Redraw::Change(_sortingOrder, order); }
    bool UseWorldSpace() const { return _useWorldSpace; }
    void SetUseWorldSpace(bool on) { Redraw::Change(_useWorldSpace, on); }

    // For the renderer.
    std::vector<Vec2> ScreenPoints() const;
    float ScreenWidth() const; // the width in screen pixels
    Color DrawColor() const; // alpha x the enclosing fade groups

    static bool RegisterType();

private:
    std::vector<Vec3> _points;
    float _width = 4.0f;
    Color _color;
    int _sortingLayer = 0;
    int _sortingOrder = 0;
    bool _useWorldSpace = false;
};

} // namespace quill
