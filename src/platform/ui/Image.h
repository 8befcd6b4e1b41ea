// A picture widget: a sprite (or a plain white quad) tinted by its colour, drawn simple,
// nine-sliced or filled (horizontal, vertical or radial-360 from a fill origin).
#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/ImageGeometry.h"
#include "platform/ui/Sprite.h"

#include <memory>

namespace quill {

class Image : public Graphic {
public:
    std::shared_ptr<const Sprite> sprite;
    ImageType imageType = ImageType::Simple; // "type" names the component in scene files
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f; // read clamped to 0..1
    bool fillClockwise = true;

    const Sprite* GetSprite() const { return sprite.get(); }
    void SetSprite(std::shared_ptr<const Sprite> s) { sprite = std::move(s); }
    float FillAmount() const;
    void SetFillAmount(float amount);
    void SetNativeSize(); // the rectangle takes the sprite's pixel size (anchors collapse to anchorMin)

    ImageShape Shape() const; // in local coordinates, with the draw colour
    UiMesh LocalMesh() const;
    UiMesh ScreenMesh() const; // positions in screen pixels (y up): what the renderer draws

    static bool RegisterType();
};

} // namespace quill
