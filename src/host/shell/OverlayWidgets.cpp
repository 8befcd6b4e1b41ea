// Building blocks of the host's overlays.
#include "host/shell/OverlayWidgets.h"

#include "platform/scene/SceneObject.h"

namespace quill::overlay {

RectTransform& Place(SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size, Vec2 pivot)
{
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetAnchors(anchorMin, anchorMax);
    rt.SetPivot(pivot);
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return rt;
}

Label& Text(
    SceneObject& o, const std::string& text, float size, Color color, bool bold, HorizontalAlign align, bool wrap)
{
    auto& label = o.AddComponent<Label>();
    label.text = text;
    label.fontSize = size;
    label.color = color;
    label.bold = bold;
    label.wrap = wrap;
    label.horizontalAlign = align;
    label.verticalAlign = VerticalAlign::Middle;
    label.acceptsInput = false;
    return label;
}

} // namespace quill::overlay
