// Sprites over loaded textures.
#include "platform/ui/Sprite.h"

#include "platform/log/Log.h"

#include <algorithm>
#include <cmath>

namespace quill {

// Turns a picture file or a texture part into an immutable shared sprite. Load takes the whole
// picture and passes through Create, which forces rectangle and borders into range, so Uv can map
// points without checking them again. Texture pixels may still be undecoded at this point; only
// the width and height are needed.
std::shared_ptr<const Sprite> Sprite::Load(std::string_view resourcePath)
{
    std::string error;
    auto texture = Texture::LoadWhenUsed(resourcePath, error);
    if (!texture) {
        Log::Error(error);
        return nullptr;
    }
    const Rect whole { 0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()) };
    auto sprite = std::const_pointer_cast<Sprite>(Create(texture, whole, {}, std::string(resourcePath)));
    sprite->_source = std::string(resourcePath);
    return sprite;
}

std::shared_ptr<const Sprite> Sprite::Create(
    std::shared_ptr<Texture> texture, Rect rect, SpriteBorder border, std::string name)
{
    auto s = std::make_shared<Sprite>();
    const float w = texture ? static_cast<float>(texture->Width()) : 0.0f;
    const float h = texture ? static_cast<float>(texture->Height()) : 0.0f;
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    // Position is clamped before size, so the upper bounds below cannot go negative, which
    // std::clamp requires. On a 100-pixel-wide texture, x 80 and width 50 give width 20; NaN or
    // infinity becomes 0.
    rect.x = std::clamp(finite(rect.x), 0.0f, w);
    rect.y = std::clamp(finite(rect.y), 0.0f, h);
    rect.width = std::clamp(finite(rect.width), 0.0f, w - rect.x);
    rect.height = std::clamp(finite(rect.height), 0.0f, h - rect.y);
    border.left = std::clamp(finite(border.left), 0.0f, rect.width);
    // The left border wins: width 20, left 15 and right 10 leave right 5.
    border.right = std::clamp(finite(border.right), 0.0f, rect.width - border.left);
    border.bottom = std::clamp(finite(border.bottom), 0.0f, rect.height);
    border.top = std::clamp(finite(border.top), 0.0f, rect.height - border.bottom);
    s->_texture = std::move(texture);
    s->_rect = rect;
    s->_border = border;
    s->_name = std::move(name);
    return s;
}

Vec2 Sprite::Uv(Vec2 pixel) const
{
    const float w = _texture ? static_cast<float>(_texture->Width()) : 1.0f;
    const float h = _texture ? static_cast<float>(_texture->Height()) : 1.0f;
    // A texture whose late decode failed has size 0.
    if (w <= 0 || h <= 0) return {};
    return { (_rect.x + pixel.x) / w, 1.0f - (_rect.y + pixel.y) / h };
}

} // namespace quill
