// Scene questions answered from the objects' placement until widgets give them rectangles.
#include "host/SceneQuery.h"

#include "platform/device/Device.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace quill {

Vec2 SceneQuery::ScreenCentre(const GameObject& object) { return object.WorldPosition().XY(); }

float SceneQuery::EffectiveAlpha(const GameObject&) { return 1.0f; }

std::optional<std::string> SceneQuery::TextOf(const GameObject&) { return std::nullopt; }

Vec2 SceneQuery::CanvasToScreen(Engine&, Vec2 canvas)
{
    const float scale = Device::ScreenWidth() / 1080.0f;
    return canvas * scale;
}

} // namespace quill
