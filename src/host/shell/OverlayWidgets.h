// Building blocks of the overlays the host draws above the app (ads, the permission dialog, the
// share sheet): a placed rectangle and a label, made in code.
#pragma once

#include "platform/math/Vec.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

#include <string>

namespace quill {
class SceneObject;
}

namespace quill::overlay {

RectTransform& Place(
    SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size, Vec2 pivot = { 0.5f, 0.5f });

// A label that never takes the pointer, so a tap lands on the button or panel under it.
Label& Text(SceneObject& o, const std::string& text, float size, Color color, bool bold,
    HorizontalAlign align = HorizontalAlign::Center, bool wrap = true);

} // namespace quill::overlay
