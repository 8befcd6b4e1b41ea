// Lays the switched-on children of its object out in a grid of equal cells, centred in the
// object's rectangle, rows from the top, a short last row centred too. Children added or
// switched on or off at run time (buttons made from templates) are placed before the next draw.
// Scene fields: cellSize, spacing, columns.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"

#include <vector>

namespace quill {

class GridLayout : public Component {
public:
    Vec2 cellSize { 200, 200 };
    Vec2 spacing { 0, 0 };
    int columns = 3;

    void Arrange(); // places every switched-on child now

protected:
    void OnCreate() override { SetFrameUpdates(true); }
    void OnEnable() override { Arrange(); }
    void OnFrame() override;

private:
    std::vector<const SceneObject*> _placed; // the children last arranged, in order
};

} // namespace quill
