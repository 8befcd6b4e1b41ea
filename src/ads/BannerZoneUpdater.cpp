// Banner zone hub.
#include "ads/BannerZoneUpdater.h"

#include "ads/AdmobController.h"
#include "platform/scene/ComponentRegistry.h"

using namespace quill;

namespace Ads {

// Fills the zone with the controller's nominal banner when the first frame finds it still empty.
static const bool registeredBannerZoneUpdater = RegisterComponent<BannerZoneUpdater>("BannerZoneUpdater");

void BannerZoneUpdater::OnFirstFrame()
{
    AdmobController* controller = AdmobController::Instance();
    // A height above 0 set earlier is kept; without a controller the zone stays as it was.
    if (AdBannerHeight() <= 0 && controller) SetAdBannerHeight(controller->NominalBannerPixels());
}

} // namespace Ads
