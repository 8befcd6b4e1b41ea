// Alpha hit test of shaped buttons, with the nine-slice mapping for sliced images.
#include "foundation/CustomShapeButton.h"

#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

using namespace quill;

// Decides whether a touch hits the image by the transparency of its picture: the screen point
// becomes a local point, that becomes a texture pixel, and the pixel's alpha gives the answer. The
// sprite is read again at each test, so a picture swapped at run time is followed.
static const bool registeredCustomShapeButton = RegisterComponent<CustomShapeButton>("CustomShapeButton");

void CustomShapeButton::OnFirstFrame()
{
    if (!_image) _image = Handle<Image>(GetComponent<Image>());
}

Vec2 CustomShapeButton::TexturePixel(const Image& image, const Sprite& sprite, Vec2 local)
{
    const RectTransform* rt = image.Transform();
    const Rect r = rt ? rt->LocalRect() : Rect {};
    const float W = r.width, H = r.height;
    const Vec2 pivot = rt ? rt->Pivot() : Vec2 { 0.5f, 0.5f };
    // Local points count from the pivot; this moves the origin to the lower left corner. With
    // width 200 and pivot 0.5, local x -100 gives 0.
    const float a = local.x + pivot.x * W;
    const float b = local.y + pivot.y * H;
    const Rect T = sprite.TextureRect();
    float u, v;
    if (image.GetImageType() == ImageType::Sliced) {
        const SpriteBorder bd = sprite.Border();
        // Borders keep their pixel size and only the middle stretches. With size 200, borders of
        // 20, t0 = 0 and tSize 60: p = 10 gives 10, p = 190 gives 50, p = 100 gives 20 + 80 / 160
        // * 20 = 30.
        auto map = [](float p, float size, float lo, float hi, float t0, float tSize) {
            if (p < lo) return p + t0;
            if (p > size - hi) return t0 + tSize - (size - p);
            // Stretched exactly to its borders the middle has no width; 0/0 would give no pixel.
            const float middle = size - lo - hi;
            return lo + t0 + (middle > 0 ? (p - lo) / middle * (tSize - lo - hi) : 0.0f);
        };
        u = map(a, W, bd.left, bd.right, T.x, T.width);
        v = map(b, H, bd.bottom, bd.top, T.y, T.height);
    } else {
        u = W != 0 ? T.x + a * T.width / W : T.x;
        v = H != 0 ? T.y + b * T.height / H : T.y;
    }
    // Rounds down, so a point just below zero becomes -1 and not pixel 0.
    return { std::floor(u), std::floor(v) };
}

bool CustomShapeButton::IsRaycastLocationValid(Vec2 sp, const Canvas*)
{
    if (!_image) _image = Handle<Image>(GetComponent<Image>()); // a press can come before the first frame
    Image* image = _image.Get();
    if (!image) return true;
    _sprite = image->SharedSprite();
    if (!_sprite || !_sprite->GetTexture()) return true; // a plain quad has no transparent corners
    const RectTransform* rt = image->Transform();
    auto local = rt ? rt->ScreenToLocal(sp) : std::nullopt;
    if (!local) return false;
    const Vec2 pixel = TexturePixel(*image, *_sprite, *local);
    const auto alpha = _sprite->GetTexture()->TexelAlpha(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    if (!alpha) {
        Log::Error(NOT_READABLE);
        Engine::Current().Destroy(this);
        return false;
    }
    return *alpha > 0.0f;
}
