// Scene questions answered from the widgets: rectangles, faders, labels and the root canvas.
#include "host/script/SceneQuery.h"

#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FadeGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"

namespace quill {

Vec2 SceneQuery::ScreenCentre(const SceneObject& object)
{
    if (const RectTransform* rt = RectTransform::Of(object)) return rt->LocalToScreen(rt->LocalRect().Center());
    return object.WorldPosition().XY();
}

float SceneQuery::EffectiveAlpha(const SceneObject& object) { return FadeGroup::AlphaAt(object); }

std::optional<std::string> SceneQuery::TextOf(const SceneObject& object)
{
    if (const Label* label = object.GetComponent<Label>()) return label->Text();
    return std::nullopt;
}

Vec2 SceneQuery::CanvasToScreen(Engine& engine, Vec2 canvas)
{
    for (Canvas* c : engine.FindObjectsOfType<Canvas>(false)) {
        if (!c->IsRootCanvas()) continue;
        const Rect pixels = c->PixelRect();
        return Vec2 { pixels.x, pixels.y } + canvas * c->ScaleFactor();
    }
    // No canvas: canvas units are those of the reference layout matched to the screen's width.
    return canvas * (Device::ScreenWidth() / 1080.0f);
}

} // namespace quill
