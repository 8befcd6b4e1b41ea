// Shared widget behaviour: colour with fade groups, rectangle hit test and filters.
#include "platform/ui/Graphic.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/HitTestFilter.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiKindsInline.h"
#include "platform/ui/UiSystem.h"

namespace quill {

Graphic::Graphic() { UiKinds::Add(this, UiGraphic); }

Graphic::~Graphic() { UiKinds::Remove(this); }

// The fade is gathered from the ancestors on every call and not cached, so a changed group alpha
// needs no notice to the widgets below.
Color Graphic::DrawColor() const
{
    Color c = _color * _tint;
    c.a *= FadeGroup::AlphaAt(Object());
    return c;
}

RectTransform* Graphic::Transform() const
{
    // A rectangle that is being destroyed counts as gone and is looked up again. A failed lookup
    // stores an empty handle, so the next call searches again.
    if (RectTransform* rt = _rect.Get(); rt && !rt->IsDestroying()) return rt;
    RectTransform* rt = RectTransform::Of(Object());
    _rect = Handle<RectTransform>(rt);
    return rt;
}

Canvas* Graphic::GetCanvas() const { return Canvas::RootOf(Object()); }

bool Graphic::Visible() const { return IsActiveAndEnabled() && !IsDestroying() && GetCanvas(); }

bool Graphic::HitTest(Vec2 screenPoint, const Canvas* canvas) const
{
    const RectTransform* rt = Transform();
    if (!rt || !rt->ContainsScreenPoint(screenPoint)) return false;
    // Collect first: a filter may remove itself (and so change the component list) when asked.
    std::vector<Handle<Component>> filters;
    for (const auto& c : Object().Components())
        if (dynamic_cast<HitTestFilter*>(c.get()) && c->IsActiveAndEnabled() && !c->IsDestroying())
            filters.emplace_back(c.get());
    // An earlier filter may have destroyed a later one, so each handle is resolved just before
    // use; a vanished filter is skipped, not taken as a refusal. With no filters the rectangle
    // alone decides.
    for (auto& h : filters) {
        Component* c = h.Get();
        if (!c || c->IsDestroying()) continue;
        if (!dynamic_cast<HitTestFilter*>(c)->IsRaycastLocationValid(screenPoint, canvas)) return false;
    }
    return true;
}

// An override in a derived widget has to call this one, or enabling that widget will not ensure
// the UI system.
void Graphic::OnEnable() { UiSystem::EnsureInstalled(); }

} // namespace quill
