// Polyline component.
#include "platform/ui/LineRenderer.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/UiKinds.h"

#include <cmath>
#include <stdexcept>

namespace quill {

// Stores a polyline and converts it to screen terms for drawing. Setters request a redraw only
// through Redraw, while ScreenPoints(), ScreenWidth() and DrawColor() work from the current state
// on each call. In world space points and width pass through unchanged; otherwise the object's
// transform applies to both.
bool LineRenderer::RegisterType()
{
    return RegisterComponent<LineRenderer>("LineRenderer", [](auto& t) {
        t.Field("points", &LineRenderer::_points);
        t.Field("width", &LineRenderer::_width);
        t.Field("color", &LineRenderer::_color);
        t.Field("sortingLayer", &LineRenderer::_sortingLayer);
        t.Field("sortingOrder", &LineRenderer::_sortingOrder);
        t.Field("useWorldSpace", &LineRenderer::_useWorldSpace);
    });
}

static const bool registeredLineRenderer = LineRenderer::RegisterType();

LineRenderer::LineRenderer() { UiKinds::Add(this, UiLine); }

// Undoes the constructor's entry, which would otherwise refer to a destroyed object.
LineRenderer::~LineRenderer() { UiKinds::Remove(this); }

void LineRenderer::SetPositionCount(int count)
{
    if (count < 0) throw std::invalid_argument("LineRenderer: negative position count");
    if (static_cast<std::size_t>(count) == _points.size()) return;
    // Existing points up to the new count are kept.
    _points.resize(static_cast<std::size_t>(count));
    Redraw::Mark();
}

void LineRenderer::SetPosition(int index, Vec3 point)
{
    // A negative index becomes a huge unsigned value, so at() throws for it just as for one past
    // the end.
    Redraw::Change(_points.at(static_cast<std::size_t>(index)), point);
}

std::vector<Vec2> LineRenderer::ScreenPoints() const
{
    std::vector<Vec2> out;
    out.reserve(_points.size());
    if (_useWorldSpace) {
        for (const Vec3& p : _points)
            out.push_back(p.XY());
        return out;
    }
    const Mat4 m = Object().WorldMatrix();
    for (const Vec3& p : _points)
        out.push_back(m.TransformPoint(p).XY());
    return out;
}

float LineRenderer::ScreenWidth() const
{
    if (_useWorldSpace) return _width;
    // Only the x scale counts, without its sign: width 4 at a scale of -2 is drawn 8 wide.
    return _width * std::fabs(Object().WorldScale().x);
}

Color LineRenderer::DrawColor() const
{
    Color c = _color;
    c.a *= FadeGroup::AlphaAt(Object());
    return c;
}

} // namespace quill
