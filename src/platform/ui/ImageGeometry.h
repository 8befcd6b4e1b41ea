// The triangles an image is drawn with: a plain quad, nine slices, or the part of the rectangle
// a horizontal, vertical or radial-360 fill covers. Positions are in the image's local
// coordinates; texture coordinates follow the renderer's convention (v down from the top).
#pragma once

#include "platform/math/Vec.h"
#include "platform/ui/Sprite.h"

#include <vector>

namespace quill {

enum class ImageType { Simple, Sliced, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

// Fill origins: horizontal 0 left, 1 right; vertical 0 bottom, 1 top;
// radial-360 0 bottom, 1 right, 2 top, 3 left.
struct ImageShape {
    Rect rect;
    const Sprite* sprite = nullptr; // none: a plain quad with texture coordinates 0..1
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f;
    bool fillClockwise = true;
    Color color;
};

struct UiVertex {
    Vec2 position;
    Vec2 uv;
    Color color;
};

struct UiMesh {
    std::vector<UiVertex> vertices;
    std::vector<int> indices; // triangles, three per
};

class ImageGeometry {
public:
    static UiMesh Build(const ImageShape& shape);
    static float Area(const UiMesh& mesh); // sum of the triangles' areas
    static bool Covers(const UiMesh& mesh, Vec2 p); // whether a point is inside one of the triangles
};

} // namespace quill
