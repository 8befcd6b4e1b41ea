// A picture widget: a sprite (or a plain white quad) tinted by its colour, drawn simple,
// nine-sliced or filled (horizontal, vertical or radial-360 from a fill origin).
#pragma once

#include "platform/scene/Redraw.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ImageGeometry.h"
#include "platform/ui/Sprite.h"

#include <memory>

namespace quill {

class Image : public Graphic {
public:
    const Sprite* GetSprite() const { return _sprite.get(); }
    const std::shared_ptr<const Sprite>& SharedSprite() const { return _sprite; }
    void SetSprite(std::shared_ptr<const Sprite> s) { Redraw::Change(_sprite, std::move(s)); }
    ImageType GetImageType() const { return _imageType; }
    void SetImageType(ImageType type) { Redraw::Change(_imageType, type); }
    FillMethod GetFillMethod() const { return _fillMethod; }
    void SetFillMethod(FillMethod method) { Redraw::Change(_fillMethod, method); }
    int FillOrigin() const { return _fillOrigin; }
    void SetFillOrigin(int origin) { Redraw::Change(_fillOrigin, origin); }
    float FillAmount() const; // clamped to 0..1
    void SetFillAmount(float amount); // a value that is not a number is ignored
    bool FillClockwise() const { return _fillClockwise; }
    void SetFillClockwise(bool clockwise) { Redraw::Change(_fillClockwise, clockwise); }
    void SetNativeSize(); // the rectangle takes the sprite's pixel size (anchors collapse to anchorMin)

    ImageShape Shape() const; // in local coordinates, with the draw colour
    UiMesh LocalMesh() const;
    UiMesh ScreenMesh() const; // positions in screen pixels (y up): what the renderer draws

    static bool RegisterType();

private:
    std::shared_ptr<const Sprite> _sprite;
    ImageType _imageType = ImageType::Simple; // "imageType" in scene files ("type" names the component)
    FillMethod _fillMethod = FillMethod::Radial360;
    int _fillOrigin = 0;
    float _fillAmount = 1.0f;
    bool _fillClockwise = true;
};

} // namespace quill
