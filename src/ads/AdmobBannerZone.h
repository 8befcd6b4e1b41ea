// Drives the UpdateBannerZone hub from the banner, so the layout leaves the room the banner's
// backdrop takes: the nominal banner until the banner reports its height, the largest reported
// since after, nothing while advertising is off. The zone is kept in canvas units, so a screen of
// another size (the phone turned) publishes it again at the new scale.
#pragma once

#include "ads/BannerHeightListener.h"

namespace Ads {

class AdmobBannerZone : public BannerHeightListener {
public:
    float _defaultBannerDpi = 50; // the nominal banner height in density-independent units

protected:
    void Apply(float candidate) override;
    float FirstHeight() const override { return 0; } // the nominal banner, unless advertising is off
};

} // namespace Ads
