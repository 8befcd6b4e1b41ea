// Building blocks of the host's overlays.
#include "host/shell/OverlayWidgets.h"

#include "platform/scene/SceneObject.h"

namespace quill::overlay {

// Each helper adds a new component to the object it is given, sets it up from the arguments and
// returns a reference to it, so the caller can go on adjusting it.
RectTransform& Place(SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size, Vec2 pivot)
{
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return rt;
}

// Callers choose only the horizontal alignment; vertically the text stands in the middle.
Label& Text(
    SceneObject& o, const std::string& text, float size, Color color, bool bold, HorizontalAlign align, bool wrap)
{
    auto& label = o.AddComponent<Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetBold(bold);
    label.SetWrap(wrap);
    label.SetHorizontalAlign(align);
    label.SetVerticalAlign(VerticalAlign::Middle);
    label.acceptsInput = false;
    return label;
}

} // namespace quill::overlay
