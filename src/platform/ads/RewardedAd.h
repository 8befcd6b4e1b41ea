// A rewarded video ad of the SDK: load, is-loaded, show, and its events (loaded, failed to
// load, opening, reward earned, closed, failed to show), raised on the network's thread.
#pragma once

#include "platform/ads/AdObject.h"

namespace quill {

class RewardedAd : public AdObject {
public:
    explicit RewardedAd(std::string unitId)
        : AdObject(AdKind::Rewarded, std::move(unitId))
    {
    }

    void Show(); // throws AdShowError when it is not loaded or the network refuses

    AdEvent<>& OnAdOpening() { return _events->opening; }
    AdEvent<>& OnAdClosed() { return _events->closed; }
    AdEvent<const AdReward&>& OnUserEarnedReward() { return _events->earnedReward; }
    AdEvent<const AdError&>& OnAdFailedToShow() { return _events->failedToShow; }
};

} // namespace quill
