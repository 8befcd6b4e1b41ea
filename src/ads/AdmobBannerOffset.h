// Shortens its own rectangle by the banner zone of BannerZoneUpdater times a margin, so a panel
// stretched over its parent ends above the banner (put its pivot at the top).
#pragma once

#include "ads/BannerZoneFollower.h"
#include "ads/BannerZoneUpdater.h"

namespace Ads {

class AdmobBannerOffset : public BannerZoneFollower<BannerZoneUpdater> {
public:
    float _backHeightMultiplier = 1.15f;

    void SetSize(float size); // canvas units; 0 or less: no margin

protected:
    void ApplyZone(float size) override { SetSize(size); }
};

} // namespace Ads
