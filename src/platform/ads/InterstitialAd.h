// A full-screen interstitial ad of the SDK: load, is-loaded, show, and its events (loaded,
// failed to load, opening, closed, failed to show), raised on the network's thread.
#pragma once

#include "platform/ads/AdObject.h"

namespace quill {

class InterstitialAd : public AdObject {
public:
    explicit InterstitialAd(std::string unitId)
        : AdObject(AdKind::Interstitial, std::move(unitId))
    {
    }

    void Show(); // throws AdShowError when it is not loaded or the network refuses

    AdEvent<>& OnAdOpening() { return _events->opening; }
    AdEvent<>& OnAdClosed() { return _events->closed; }
    AdEvent<const AdError&>& OnAdFailedToShow() { return _events->failedToShow; }
};

} // namespace quill
