// Polyline component.
#include "platform/ui/LineRenderer.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/UiKinds.h"

#include <cmath>
#include <stdexcept>

namespace quill {

static const bool registeredLineRenderer = RegisterComponent<LineRenderer>("LineRenderer", [](auto& t) {
    t.Field("points", &LineRenderer::points);
    t.Field("width", &LineRenderer::width);
    t.Field("color", &LineRenderer::color);
    t.Field("sortingLayer", &LineRenderer::sortingLayer);
    t.Field("sortingOrder", &LineRenderer::sortingOrder);
    t.Field("useWorldSpace", &LineRenderer::useWorldSpace);
});

LineRenderer::LineRenderer() { UiKinds::Add(this, UiLine); }

LineRenderer::~LineRenderer() { UiKinds::Remove(this); }

void LineRenderer::SetPositionCount(int count)
{
    if (count < 0) throw std::invalid_argument("LineRenderer: negative position count");
    points.resize(static_cast<std::size_t>(count));
}

void LineRenderer::SetPosition(int index, Vec3 point) { points.at(static_cast<std::size_t>(index)) = point; }

std::vector<Vec2> LineRenderer::ScreenPoints() const
{
    std::vector<Vec2> out;
    out.reserve(points.size());
    if (useWorldSpace) {
        for (const Vec3& p : points)
            out.push_back(p.XY());
        return out;
    }
    const Mat4 m = Object().WorldMatrix();
    for (const Vec3& p : points)
        out.push_back(m.TransformPoint(p).XY());
    return out;
}

float LineRenderer::ScreenWidth() const
{
    if (useWorldSpace) return width;
    return width * std::fabs(Object().WorldScale().x);
}

Color LineRenderer::DrawColor() const
{
    Color c = color;
    c.a *= FadeGroup::AlphaAt(Object());
    return c;
}

} // namespace quill
