/*
 * Shows the interstitial through the network, or throws when it is not loaded.
 */
#include "platform/ads/InterstitialAd.h"

namespace quill {

void InterstitialAd::Show()
{
    if (!IsLoaded()) throw AdShowError("Ads SDK: the interstitial is not loaded");
    _network->ShowAd(_id);
}

} // namespace quill
