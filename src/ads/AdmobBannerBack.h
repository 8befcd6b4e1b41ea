// Sizes a backdrop image behind the banner from the height the ad controller publishes, never
// lower than the nominal banner, with a margin; 0 high while advertising is off.
#pragma once

#include "ads/BannerHeightListener.h"
#include "platform/ui/Image.h"

namespace Ads {

class AdmobBannerBack : public BannerHeightListener {
public:
    float _defaultBannerDpi = 50; // a banner height in density-independent units
    float _backHeightMultiplier = 1.15f;
    quill::Handle<quill::Image> _bannerBack;

    float BannerHeight() const; // the backdrop rectangle's height adjustment

protected:
    void Apply(float candidate) override;
    float FirstHeight() const override; // 0 with advertising off, else _defaultBannerDpi
};

} // namespace Ads
