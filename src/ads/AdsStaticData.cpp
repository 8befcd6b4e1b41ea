/*
 * Holds the shared ads-off flag and a list of listener pointers it does not own, so a listener
 * must unregister before it is destroyed. The flag is set before anyone is told, so listeners
 * reading AdsDisabled() already see true.
 */
#include "ads/AdsStaticData.h"

#include <algorithm>

namespace Ads {

void AdsStaticData::AddIDisableAdsListener(IDisableAdsListener* listener)
{
    if (!listener) return;
    if (std::find(_disableAdsListeners.begin(), _disableAdsListeners.end(), listener) == _disableAdsListeners.end())
        _disableAdsListeners.push_back(listener);
}

void AdsStaticData::RemoveIDisableAdsListener(IDisableAdsListener* listener)
{
    std::erase(_disableAdsListeners, listener);
}

void AdsStaticData::DisableAds()
{
    _adsDisabled = true;
    // A listener may remove itself (or another) while being told; one removed is not told.
    const std::vector<IDisableAdsListener*> snapshot = _disableAdsListeners;
    // Going through the copy also means that a listener added during this loop is not told.
    for (IDisableAdsListener* listener : snapshot) {
        if (std::find(_disableAdsListeners.begin(), _disableAdsListeners.end(), listener) != _disableAdsListeners.end())
            listener->OnAdsDisabled();
    }
}

void AdsStaticData::Reset()
{
    _adsDisabled = false;
    _disableAdsListeners.clear();
}

} // namespace Ads
