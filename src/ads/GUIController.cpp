// Pixels to canvas units on the main canvas.
#include "ads/GUIController.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Canvas.h"

using namespace quill;

namespace Ads {

static const bool registeredGUIController = RegisterComponent<GUIController>(
    "GUIController", [](auto& t) { t.Field("CanvasRect", &GUIController::CanvasRect); });

// A controller claims the instance only while none is awake, so a second one does not replace the
// first.
void GUIController::OnCreate()
{
    if (!IsAwake()) SetInstance(this);
}

float GUIController::ToCanvasUnits(float pixels) const
{
    RectTransform* rect = CanvasRect.Get();
    if (!rect) return pixels;
    Canvas* canvas = rect->Object().GetComponent<Canvas>();
    if (!canvas) canvas = Canvas::RootOf(rect->Object());
    if (!canvas) return pixels;
    const float pixelHeight = canvas->PixelRect().height;
    if (pixelHeight <= 0) return pixels;
    // A 150-pixel banner on a canvas 1500 pixels and 1000 units high becomes 150 / 1500 x 1000 =
    // 100 units.
    return pixels / pixelHeight * rect->Size().y;
}

} // namespace Ads
