// Implemented by a component that narrows where its object's graphic can be hit: asked for
// each screen point that falls inside the graphic's rectangle; false lets the point through to
// whatever lies below.
#pragma once

#include "platform/math/Vec.h"

namespace quill {

class Canvas;

class HitTestFilter {
public:
    virtual ~HitTestFilter() = default;
    // `eventCanvas` is the canvas through which the point is seen (screen to local conversions).
    virtual bool IsRaycastLocationValid(Vec2 screenPoint, const Canvas* eventCanvas) = 0;
};

} // namespace quill
