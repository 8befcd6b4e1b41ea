// The rectangle of a widget inside its parent's rectangle: anchors (fractions of the parent),
// the pivot's position from the anchors, a size adjustment and a pivot. The object's local
// position is derived from these; its local scale and rotation are the object's own.
//
// A rectangle with a fit reference (a design size, say the 1080 x 1920 of a phone layout) keeps
// that design whole in whatever area its anchors give it: its object is scaled down until the
// reference fits the area (never up), and the rectangle grows by as much, so it still fills the
// area. Children stretched over it cover the area; children placed from its centre keep the
// design's proportions on a tablet, a small phone or a phone on its side.
//
// Size = (anchorMax - anchorMin) * parent size + sizeDelta; the pivot sits at
// anchoredPosition from the point the pivot picks between the anchors. The local rectangle is
// measured from the pivot. World space is screen pixels, origin lower-left, y up.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/ui/UiKindsInline.h"

#include <array>
#include <optional>

namespace quill {

class Canvas;

class RectTransform : public Component {
public:
    RectTransform() { UiKinds::Add(this, UiRect); }
    ~RectTransform() override { UiKinds::Remove(this); }
    static RectTransform* Of(const SceneObject& object) { return UiKinds::First<RectTransform>(object, UiRect); }

    Vec2 AnchorMin() const { return _anchorMin; }
    Vec2 AnchorMax() const { return _anchorMax; }
    Vec2 AnchoredPosition() const { return _anchoredPosition; }
    Vec2 SizeDelta() const { return _sizeDelta; }
    Vec2 Pivot() const { return _pivot; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetAnchoredPosition(Vec2 v);
    void SetSizeDelta(Vec2 v);
    void SetPivot(Vec2 v);
    void SetSize(Vec2 size); // the size adjustment that gives this size in the current parent
    Vec2 FitReference() const { return _fitReference; } // zero: none, the object's scale is its own
    void SetFitReference(Vec2 size);

    Vec3 LocalScale() const { return Object().LocalScale(); }
    Vec3 LocalRotation() const { return Object().LocalRotation(); } // Euler degrees
    void SetLocalScale(Vec3 s) { Object().SetLocalScale(s); }
    void SetLocalRotation(Vec3 r) { Object().SetLocalRotation(r); }

    Rect LocalRect() const; // measured from the pivot
    Vec2 Size() const;
    Vec3 WorldPosition() const { return Object().WorldPosition(); }
    std::array<Vec3, 4> WorldCorners() const; // lower-left, upper-left, upper-right, lower-right

    // Screen pixels (y up) to the local plane of this rectangle, along the view direction; none
    // when the rectangle is seen edge-on.
    std::optional<Vec2> ScreenToLocal(Vec2 screen) const;
    Vec2 LocalToScreen(Vec2 local) const;
    bool ContainsScreenPoint(Vec2 screen) const;

    // Recomputes this rectangle and everything below it from the parent's rectangle. Setters do
    // this at once; the engine also runs it over the whole tree before pointer input and before
    // drawing, so parent changes reach the children.
    void Apply();
    static void ApplyTree(SceneObject& root);

    static bool RegisterType();

protected:
    void OnCreate() override { Apply(); }

private:
    static void ApplyObject(SceneObject& object, const Rect* parentRect);
    void ComputeFrom(const Rect& parentRect);

    Vec2 _anchorMin { 0.5f, 0.5f };
    Vec2 _anchorMax { 0.5f, 0.5f };
    Vec2 _anchoredPosition {};
    Vec2 _sizeDelta { 100, 100 };
    Vec2 _pivot { 0.5f, 0.5f };
    Vec2 _fitReference {};
    Rect _rect { -50, -50, 100, 100 };
};

} // namespace quill
