// Banner zone hub: a hub whose height the scene sets; the safe-area fitter makes it publish again.
// Listeners hear the zone height in canvas units. Survives scene loads.
#pragma once

#include "ads/BannerZoneHub.h"

namespace Ads {

class UpdateBannerZone : public BannerZoneHub<UpdateBannerZone> { };

} // namespace Ads
