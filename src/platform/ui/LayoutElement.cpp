// Minimum sizes of layout slots.
#include "platform/ui/LayoutElement.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

namespace quill {

// Makes a rectangle at least as large as the slot's minimum. The setters store a minimum and call
// Apply(), which only ever grows the rectangle; writing the fields directly has no effect until
// Apply() runs.
static const bool registeredLayoutElement = RegisterComponent<LayoutElement>("LayoutElement", [](auto& t) {
    t.Field("minWidth", &LayoutElement::minWidth);
    t.Field("minHeight", &LayoutElement::minHeight);
});

void LayoutElement::SetMinHeight(float height)
{
    minHeight = std::max(height, 0.0f);
    Apply();
}

void LayoutElement::SetMinWidth(float width)
{
    minWidth = std::max(width, 0.0f);
    Apply();
}

void LayoutElement::Apply()
{
    RectTransform* rt = RectTransform::Of(Object());
    if (!rt) return;
    Vec2 size = rt->Size();
    // Each axis is handled alone: 80 by 20 with minimums 100 and 0 becomes 100 by 20.
    Vec2 wanted { std::max(size.x, minWidth), std::max(size.y, minHeight) };
    if (wanted.x != size.x || wanted.y != size.y) rt->SetSize(wanted);
}

} // namespace quill
