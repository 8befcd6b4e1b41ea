// The banner's backdrop.
#include "ads/AdmobBannerBack.h"

#include "ads/AdmobController.h"
#include "ads/AdsStaticData.h"
#include "platform/device/Device.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

using namespace quill;

namespace Ads {

// Sizes the image behind the ad banner. Apply takes the largest of three pixel heights, converts
// it to canvas units and stores it in the image's RectTransform, where BannerHeight reads it back.
// Without an image that has a RectTransform, Apply changes nothing and BannerHeight gives 0.
static const bool registeredAdmobBannerBack = RegisterComponent<AdmobBannerBack>("AdmobBannerBack", [](auto& t) {
    t.Field("_defaultBannerDpi", &AdmobBannerBack::_defaultBannerDpi);
    t.Field("_backHeightMultiplier", &AdmobBannerBack::_backHeightMultiplier);
    t.Field("_bannerBack", &AdmobBannerBack::_bannerBack);
});

// The default as configured, before the density scaling that Apply gives it.
float AdmobBannerBack::FirstHeight() const { return AdsStaticData::AdsDisabled() ? 0.0f : _defaultBannerDpi; }

float AdmobBannerBack::BannerHeight() const
{
    const Image* image = _bannerBack.Get();
    const RectTransform* rt = image ? RectTransform::Of(image->Object()) : nullptr;
    return rt ? rt->SizeDelta().y : 0.0f;
}

void AdmobBannerBack::Apply(float candidate)
{
    // Density-independent units to pixels, with 160 dpi as one to one: 50 at 320 dpi gives 100.
    const float a = std::nearbyint(_defaultBannerDpi * Device::Dpi() / 160.0f);
    AdmobController* controller = AdmobController::Instance();
    const float m = std::max({ candidate, a, controller ? controller->AdBannerHeight() : 0.0f });
    Image* image = _bannerBack.Get();
    RectTransform* rt = image ? RectTransform::Of(image->Object()) : nullptr;
    if (!rt) return;
    Canvas* canvas = Canvas::RootOf(image->Object());
    // Both heights come from the same root canvas, so their ratio converts pixels to units: 100
    // pixels on a canvas 2000 pixels and 1000 units high become 50, before the multiplier. Without
    // a canvas both are 0, and the check below avoids dividing by zero.
    const float pixelHeight = canvas ? canvas->PixelRect().height : 0.0f;
    const float unitHeight = canvas ? canvas->CanvasRect().height : 0.0f;
    Object().SetLocalScale({ 1, 1, 1 });
    float height;
    // Comes first so that disabled ads collapse the backdrop whatever the candidate.
    if (AdsStaticData::AdsDisabled())
        height = 0;
    else if (!controller)
        height = a;
    else
        height = pixelHeight > 0 ? m / pixelHeight * unitHeight * _backHeightMultiplier : m * _backHeightMultiplier;
    rt->SetSizeDelta({ rt->SizeDelta().x, height });
}

} // namespace Ads
