// The banner zone's driver.
#include "ads/AdmobBannerZone.h"

#include "ads/AdmobController.h"
#include "ads/AdsStaticData.h"
#include "ads/UpdateBannerZone.h"
#include "platform/device/Device.h"
#include "platform/scene/ComponentRegistry.h"

#include <algorithm>
#include <cmath>

using namespace quill;

namespace Ads {

static const bool registeredAdmobBannerZone = RegisterComponent<AdmobBannerZone>(
    "AdmobBannerZone", [](auto& t) { t.Field("_defaultBannerDpi", &AdmobBannerZone::_defaultBannerDpi); });

void AdmobBannerZone::OnFirstFrame()
{
    if (AdmobController* controller = AdmobController::Instance()) {
        Handle<AdmobBannerZone> self(this);
        _listener = controller->OnSetAdBannerHeight.Add([self](float f) {
            if (AdmobBannerZone* me = self.Get()) me->SetHeight(f);
        });
    }
    SetHeight(0);
}

void AdmobBannerZone::OnFrame()
{
    if (Device::ScreenWidth() != _screenWidth || Device::ScreenHeight() != _screenHeight) SetHeight(_candidate);
}

void AdmobBannerZone::OnDestroy()
{
    if (AdmobController* controller = AdmobController::Instance(); controller && _listener)
        controller->OnSetAdBannerHeight.Remove(_listener);
}

void AdmobBannerZone::SetHeight(float candidate)
{
    _candidate = candidate;
    _screenWidth = Device::ScreenWidth();
    _screenHeight = Device::ScreenHeight();
    // The same height the backdrop takes: never below the nominal banner, and the largest the
    // banner reported since its last removal.
    const float nominal = std::nearbyint(_defaultBannerDpi * Device::Dpi() / 160.0f);
    const AdmobController* controller = AdmobController::Instance();
    const float pixels = AdsStaticData::AdsDisabled()
        ? 0.0f
        : std::max({ candidate, nominal, controller ? controller->AdBannerHeight() : 0.0f });
    UpdateBannerZone::Instance()->SetAdBannerHeight(pixels);
}

} // namespace Ads
