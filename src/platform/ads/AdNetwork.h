// The ads SDK's back end: the network that fills ad requests and shows full-screen ads. The SDK
// classes (MobileAds, BannerView, InterstitialAd, RewardedAd) are what the app calls; each
// forwards to the current network. Every event of an ad is raised on the network's own thread;
// the app hands it to the main thread itself. All calls below are main-thread only.
#pragma once

#include "platform/ads/AdEvent.h"
#include "platform/device/Device.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

enum class AdKind { Banner, Interstitial, Rewarded };

// A request for an ad; every load takes a fresh one.
struct AdRequest {
    std::vector<std::string> keywords;
};

struct AdError {
    std::string message;
};

struct AdReward {
    std::string type = "reward";
    double amount = 1;
};

struct AdSize {
    int width = 0; // pixels
    int height = 0;
};

struct InitializationStatus {
    bool ready = true;
};

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
};

// Thrown by a show call that the network refuses.
struct AdShowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The events of one ad object, shared by the object and the network.
struct AdEvents {
    AdEvent<> loaded;
    AdEvent<const AdError&> failedToLoad;
    AdEvent<> opening;
    AdEvent<> closed;
    AdEvent<const AdReward&> earnedReward;
    AdEvent<const AdError&> failedToShow;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    virtual void Initialize(std::function<void(const InitializationStatus&)> done) = 0; // done: network thread
    virtual void InitializeMediationAdapter() = 0;
    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    virtual AdSize AdaptiveBannerSize(int widthPixels, ScreenOrientation orientation) const = 0;

    virtual int CreateAd(AdKind kind, const std::string& unitId, AdSize size, std::shared_ptr<AdEvents> events) = 0;
    virtual void LoadAd(int ad, const AdRequest& request) = 0;
    virtual bool IsLoaded(int ad) const = 0;
    virtual void ShowAd(int ad) = 0; // throws AdShowError when the network refuses
    virtual void SetBannerHidden(int ad, bool hidden) = 0;
    virtual float BannerHeightInPixels(int ad) const = 0;
    virtual void DestroyAd(int ad) = 0; // its pending events are dropped

    static AdNetwork* Current(); // none: every load fails with "Ads SDK: no ad network"
    static void SetCurrent(AdNetwork* network);
};

} // namespace quill
