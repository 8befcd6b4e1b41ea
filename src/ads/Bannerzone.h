// Leaves room for the banner zone of UpdateBannerZone, plus 15 %: as the minimum height of a
// layout slot when one is set, else by shortening its own rectangle.
#pragma once

#include "ads/BannerZoneFollower.h"
#include "ads/UpdateBannerZone.h"
#include "platform/ui/LayoutElement.h"

namespace Ads {

class Bannerzone : public BannerZoneFollower<UpdateBannerZone> {
public:
    quill::Handle<quill::LayoutElement> bannerContainer;
    float PercentSize = 15; // set to 15 on every use

    void SetBannerContainer(float size);

protected:
    void ApplyZone(float size) override { SetBannerContainer(size); }
};

} // namespace Ads
