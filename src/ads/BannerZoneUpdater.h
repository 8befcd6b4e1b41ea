// Banner zone hub: a hub seeded on its first frame with the nominal banner height.
// Listeners hear the zone height in canvas units. Survives scene loads.
#pragma once

#include "ads/BannerZoneHub.h"

namespace Ads {

class BannerZoneUpdater : public BannerZoneHub<BannerZoneUpdater> {
protected:
    void OnFirstFrame() override;
};

} // namespace Ads
