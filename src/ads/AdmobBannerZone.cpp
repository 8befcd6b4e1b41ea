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

void AdmobBannerZone::Apply(float candidate)
{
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
