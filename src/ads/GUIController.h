// Holds the main canvas's rectangle, so that banner heights in pixels can be turned into canvas
// units: h_canvas = h_pixels / (canvas pixel height) x (canvas height in canvas units).
#pragma once

#include "foundation/Singleton.h"
#include "platform/ui/RectTransform.h"

namespace Ads {

class GUIController : public Singleton<GUIController> {
public:
    quill::Handle<quill::RectTransform> CanvasRect;

    float ToCanvasUnits(float pixels) const; // unconverted when the canvas or its pixels are missing

protected:
    void OnCreate() override; // the scene's controller is the instance, so the hubs see it awake
};

} // namespace Ads
