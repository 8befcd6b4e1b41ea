/*
 * Shows the rewarded video through the network, or throws when it is not loaded.
 */
#include "platform/ads/RewardedAd.h"

namespace quill {

void RewardedAd::Show()
{
    if (!IsLoaded()) throw AdShowError("Ads SDK: the rewarded video is not loaded");
    _network->ShowAd(_id);
}

} // namespace quill
