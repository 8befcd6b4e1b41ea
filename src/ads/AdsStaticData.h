// The class-wide ads-off switch and its listeners. DisableAds is the one entry point (a "no ads"
// purchase, or --no-ads); nothing is stored, so every run starts with advertising on.
// Main thread only.
#pragma once

#include "ads/IDisableAdsListener.h"

#include <vector>

namespace Ads {

class AdsStaticData {
public:
    AdsStaticData() = delete;

    static bool AdsDisabled() { return _adsDisabled; }
    static void AddIDisableAdsListener(IDisableAdsListener* listener); // once only
    static void RemoveIDisableAdsListener(IDisableAdsListener* listener);
    static void DisableAds(); // sets the flag, then tells every listener in registration order
    static int ListenerCount() { return static_cast<int>(_disableAdsListeners.size()); }

    static void Reset(); // advertising on, no listeners: a fresh run (tests, the host's start)

private:
    static inline bool _adsDisabled = false;
    static inline std::vector<IDisableAdsListener*> _disableAdsListeners;
};

} // namespace Ads
