// Told when advertising is switched off for the rest of the run.
#pragma once

namespace Ads {

class IDisableAdsListener {
public:
    virtual ~IDisableAdsListener() = default;
    virtual void OnAdsDisabled() = 0;
};

} // namespace Ads
