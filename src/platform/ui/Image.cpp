// Image widget: its shape for the geometry builder and native sizing.
#include "platform/ui/Image.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SpriteField.h"

#include <algorithm>
#include <cmath>

namespace quill {

// Turns the widget's sprite, fill state and draw colour into triangles. Data goes one way: Shape()
// gathers the fields and the transform's rectangle into a plain snapshot, LocalMesh() hands that
// to ImageGeometry, and ScreenMesh() moves the resulting positions through the object's world
// matrix. No mesh is kept between calls, so each call reflects the current fields.
bool Image::RegisterType()
{
    RegisterEnum<ImageType>(
        { { "Simple", ImageType::Simple }, { "Sliced", ImageType::Sliced }, { "Filled", ImageType::Filled } });
    RegisterEnum<FillMethod>({ { "Horizontal", FillMethod::Horizontal }, { "Vertical", FillMethod::Vertical },
        { "Radial360", FillMethod::Radial360 } });
    return RegisterComponent<Image>("Image", [](auto& t) {
        Graphic::DescribeBase<Image>(t);
        t.Field("sprite", &Image::_sprite);
        t.Field("imageType", &Image::_imageType);
        t.Field("fillMethod", &Image::_fillMethod);
        t.Field("fillOrigin", &Image::_fillOrigin);
        t.Field("fillAmount", &Image::_fillAmount);
        t.Field("fillClockwise", &Image::_fillClockwise);
    });
}

static const bool registeredImage = Image::RegisterType();

// The field is also registered for scene data, which does not pass through the setter, so the
// range is enforced on reading too: 1.7 gives 1, and a value that is not finite counts as full.
float Image::FillAmount() const { return std::isfinite(_fillAmount) ? std::clamp(_fillAmount, 0.0f, 1.0f) : 1.0f; }

void Image::SetFillAmount(float amount)
{
    if (std::isfinite(amount)) Redraw::Change(_fillAmount, std::clamp(amount, 0.0f, 1.0f));
}

void Image::SetNativeSize()
{
    RectTransform* rt = Transform();
    if (!rt || !_sprite) return;
    // With both anchors at one point the size delta alone gives the size, so the sprite's size can
    // be used as it is.
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta(_sprite->Size());
}

ImageShape Image::Shape() const
{
    ImageShape s;
    if (const RectTransform* rt = Transform()) s.rect = rt->LocalRect();
    // A borrowed pointer: the shape must not be used after the sprite this image holds is gone.
    s.sprite = _sprite.get();
    s.type = _imageType;
    s.fillMethod = _fillMethod;
    s.fillOrigin = _fillOrigin;
    s.fillAmount = FillAmount();
    s.fillClockwise = _fillClockwise;
    s.color = DrawColor();
    return s;
}

UiMesh Image::LocalMesh() const { return ImageGeometry::Build(Shape()); }

UiMesh Image::ScreenMesh() const
{
    UiMesh mesh = LocalMesh();
    const Mat4 m = Object().WorldMatrix();
    for (UiVertex& v : mesh.vertices)
        v.position = m.TransformPoint({ v.position.x, v.position.y, 0 }).XY();
    return mesh;
}

} // namespace quill
