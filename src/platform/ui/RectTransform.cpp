// Rectangle layout from anchors, and screen <-> local conversions through the object's world
// matrix (a ray along the view direction meets the rectangle's plane, so tilted rectangles work).
#include "platform/ui/RectTransform.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Redraw.h"
#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace quill {

bool RectTransform::RegisterType()
{
    // The computed rectangle is not a field here, since layout derives it again from these six.
    return RegisterComponent<RectTransform>("RectTransform", [](auto& t) {
        t.Field("anchorMin", &RectTransform::_anchorMin);
        t.Field("anchorMax", &RectTransform::_anchorMax);
        t.Field("anchoredPosition", &RectTransform::_anchoredPosition);
        t.Field("sizeDelta", &RectTransform::_sizeDelta);
        t.Field("pivot", &RectTransform::_pivot);
        t.Field("fitReference", &RectTransform::_fitReference);
    });
}

// Initialising this constant at program start is what registers the type, so no explicit call is
// needed.
static const bool registeredRectTransform = RectTransform::RegisterType();

namespace {

// Replaces NaN and infinities, which would otherwise spread from one setter through the layout of
// the whole subtree.
float Finite(float v, float fallback = 0.0f) { return std::isfinite(v) ? v : fallback; }

Vec2 Finite(Vec2 v, float fallback = 0.0f) { return { Finite(v.x, fallback), Finite(v.y, fallback) }; }

} // namespace

void RectTransform::SetAnchorMin(Vec2 v)
{
    _anchorMin = Finite(v);
    Apply();
}

void RectTransform::SetAnchorMax(Vec2 v)
{
    _anchorMax = Finite(v);
    Apply();
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max)
{
    // Both anchors change before the single Apply, so the subtree is laid out once and never from
    // a mixed pair.
    _anchorMin = Finite(min);
    _anchorMax = Finite(max);
    Apply();
}

void RectTransform::SetAnchoredPosition(Vec2 v)
{
    _anchoredPosition = Finite(v);
    Apply();
}

void RectTransform::SetSizeDelta(Vec2 v)
{
    _sizeDelta = Finite(v);
    Apply();
}

void RectTransform::SetPivot(Vec2 v)
{
    // A pivot component that is not finite falls back to the centre, not to the lower-left corner.
    _pivot = Finite(v, 0.5f);
    Apply();
}

void RectTransform::SetFitReference(Vec2 size)
{
    _fitReference = Finite(size);
    // ComputeFrom writes the scale only while both reference sides are positive, so without this
    // reset the last shrink would remain after the reference is cleared.
    if (_fitReference.x <= 0 || _fitReference.y <= 0) Object().SetLocalScale({ 1, 1, Object().LocalScale().z });
    Apply();
}

void RectTransform::SetSize(Vec2 size)
{
    const Rect current = _rect;
    // What the anchors alone contribute, read from the last layout. With no fit reference, a width
    // of 380 and a size delta of -20 give 400; asking for 300 then sets the delta to -100.
    const Vec2 stretch = { current.width - _sizeDelta.x, current.height - _sizeDelta.y };
    SetSizeDelta({ Finite(size.x) - stretch.x, Finite(size.y) - stretch.y });
}

Rect RectTransform::LocalRect() const { return _rect; }

Vec2 RectTransform::Size() const { return { _rect.width, _rect.height }; }

std::array<Vec3, 4> RectTransform::WorldCorners() const
{
    const Mat4 m = Object().WorldMatrix();
    const Rect r = _rect;
    return { m.TransformPoint({ r.x, r.y, 0 }), m.TransformPoint({ r.x, r.YMax(), 0 }),
        m.TransformPoint({ r.XMax(), r.YMax(), 0 }), m.TransformPoint({ r.XMax(), r.y, 0 }) };
}

std::optional<Vec2> RectTransform::ScreenToLocal(Vec2 screen) const
{
    // Without a rotation anywhere up the chain the placement is a scale and an offset: no
    // matrices (hit tests ask this for every widget under a press).
    bool rotated = false;
    // The comparison is exact, so even a tiny rotation on an ancestor takes the matrix path below.
    for (const SceneObject* o = &Object(); o && !rotated; o = o->Parent())
        rotated = !(o->LocalRotation() == Vec3 {});
    if (!rotated) {
        Vec2 offset {}, scale { 1, 1 };
        for (const SceneObject* o = &Object(); o; o = o->Parent()) {
            const Vec3 p = o->LocalPosition(), s = o->LocalScale();
            // Folds each parent's placement around the result so far. An object at x 10 under a
            // parent at x 100 with scale 2 gets offset 120 and scale 2, so screen x 140 becomes
            // local 10.
            offset = { p.x + s.x * offset.x, p.y + s.y * offset.y };
            scale = { scale.x * s.x, scale.y * s.y };
        }
        if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f || !std::isfinite(screen.x)
            || !std::isfinite(screen.y))
            return std::nullopt;
        const Vec2 p { (screen.x - offset.x) / scale.x, (screen.y - offset.y) / scale.y };
        // Finite input can still overflow in the division or in the accumulated offset.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        return p;
    }
    const Vec3 scale = Object().WorldScale();
    if (std::fabs(scale.x) < 1e-6f || std::fabs(scale.y) < 1e-6f || !std::isfinite(screen.x)
        || !std::isfinite(screen.y))
        return std::nullopt;
    const Mat4 inverse = Object().WorldMatrix().Inverse();
    // Carries the view ray into local space, then solves origin.z + t * dir.z = 0 for its meeting
    // point with the rectangle's plane. A dir.z near zero means the ray runs along the plane and
    // has no single meeting point.
    const Vec3 origin = inverse.TransformPoint({ screen.x, screen.y, 0 });
    const Vec3 dir = inverse.TransformVector({ 0, 0, 1 });
    if (std::fabs(dir.z) < 1e-6f) return std::nullopt;
    const float t = -origin.z / dir.z;
    const Vec2 p { origin.x + dir.x * t, origin.y + dir.y * t };
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    return p;
}

Vec2 RectTransform::LocalToScreen(Vec2 local) const
{
    return Object().WorldMatrix().TransformPoint({ local.x, local.y, 0 }).XY();
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const
{
    auto p = ScreenToLocal(screen);
    // Testing in local space keeps the check exact for rotated rectangles; a point with no local
    // position counts as outside.
    return p && _rect.Contains(*p);
}

void RectTransform::ComputeFrom(const Rect& parent)
{
    const Vec2 span { _anchorMax.x - _anchorMin.x, _anchorMax.y - _anchorMin.y };
    Vec2 size { span.x * parent.width + _sizeDelta.x, span.y * parent.height + _sizeDelta.y };
    if (_fitReference.x > 0 && _fitReference.y > 0) {
        // The largest scale, at most 1, at which the reference fits the area; an empty area
        // keeps the design's own size rather than a scale of nothing.
        float s = 1.0f;
        // For a 1080 x 1920 reference in a 540 x 1920 area, s is 0.5 and the rectangle becomes
        // 1080 x 3840, which covers the area again once scaled.
        if (size.x > 0 && size.y > 0) s = std::min({ 1.0f, size.x / _fitReference.x, size.y / _fitReference.y });
        // Keeps the divisions below away from zero when the area is extremely small.
        s = std::max(s, 1e-3f);
        const Vec3 scale = Object().LocalScale();
        Object().SetLocalScale({ s, s, scale.z });
        size = { size.x / s, size.y / s };
    }
    // The pivot's point between the anchors, in the parent's pivot-based coordinates, so it serves
    // directly as a local position. Anchors 0 to 1 with pivot 0.5 in a parent from -200 to 200
    // give 0.
    const Vec2 reference { parent.x + (_anchorMin.x + span.x * _pivot.x) * parent.width,
        parent.y + (_anchorMin.y + span.y * _pivot.y) * parent.height };
    Redraw::Change(_rect, Rect { -_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y });
    const float z = Object().LocalPosition().z;
    Object().SetLocalPosition({ reference.x + _anchoredPosition.x, reference.y + _anchoredPosition.y, z });
}

void RectTransform::ApplyObject(SceneObject& object, const Rect* parentRect)
{
    RectTransform* rt = Of(object);
    Canvas* canvas = UiKinds::First<Canvas>(object, UiCanvas);
    Rect own {};
    const Rect* forChildren = nullptr;
    // A root canvas takes its rectangle from the screen and ignores the parent's; a RectTransform
    // beside it only mirrors that result, its anchors unused.
    if (canvas && canvas->IsRootCanvas()) {
        canvas->UpdateFromScreen();
        own = canvas->CanvasRect();
        if (rt) Redraw::Change(rt->_rect, own);
        forChildren = &own;
    } else if (rt) {
        // Without a parent rectangle the anchors have nothing to span, so the size comes from the
        // size delta alone.
        rt->ComputeFrom(parentRect ? *parentRect : Rect {});
        own = rt->_rect;
        forChildren = &own;
    }
    // Children come last because they read the rectangle just computed. Under an object with
    // neither a root canvas nor a RectTransform they receive null, even if a rectangle exists
    // higher up.
    for (int i = 0; i < object.ChildCount(); ++i)
        ApplyObject(*object.Child(i), forChildren);
}

void RectTransform::Apply()
{
    // Uses the parent's rectangle as last computed and does not refresh the ancestors, so a stale
    // parent gives a stale result until layout runs from higher up.
    SceneObject* parent = Object().Parent();
    const RectTransform* parentRt = parent ? Of(*parent) : nullptr;
    Rect parentRect {};
    if (parent) {
        Canvas* canvas = UiKinds::First<Canvas>(*parent, UiCanvas);
        if (canvas && canvas->IsRootCanvas())
            parentRect = canvas->CanvasRect();
        else if (parentRt)
            parentRect = parentRt->_rect;
    }
    ApplyObject(Object(), (parentRt || (parent && UiKinds::First<Canvas>(*parent, UiCanvas))) ? &parentRect : nullptr);
}

void RectTransform::ApplyTree(SceneObject& root)
{
    // Going through Apply lets a root that has a parent still be measured against that parent's
    // rectangle.
    if (RectTransform* rt = Of(root))
        rt->Apply();
    else
        ApplyObject(root, nullptr);
}

} // namespace quill
