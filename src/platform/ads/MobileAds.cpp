/*
 * Forwards the SDK's entry points to the current ad network, looked up on each call. Without one,
 * the initialisers log an error and the size query returns a height of 0. The request
 * configuration is also kept here, so it can be read back with no network present.
 */
#include "platform/ads/MobileAds.h"

#include "platform/log/Log.h"

namespace quill {

namespace {
RequestConfiguration& Configuration()
{
    static RequestConfiguration configuration;
    return configuration;
}
} // namespace

// The callback is handed over to the network; when there is none it is not called.
void MobileAds::Initialize(std::function<void(const InitializationStatus&)> done)
{
    if (AdNetwork* network = AdNetwork::Current()) {
        network->Initialize(std::move(done));
    } else {
        Log::Error("Ads SDK: no ad network; initialisation not done");
    }
}

void MobileAds::InitializeMediationAdapter()
{
    if (AdNetwork* network = AdNetwork::Current()) {
        network->InitializeMediationAdapter();
    } else {
        Log::Error("Ads SDK: no ad network; mediation adapter not initialised");
    }
}

void MobileAds::SetRequestConfiguration(const RequestConfiguration& configuration)
{
    Configuration() = configuration;
    if (AdNetwork* network = AdNetwork::Current()) network->SetRequestConfiguration(configuration);
}

RequestConfiguration MobileAds::GetRequestConfiguration() { return Configuration(); }

AdSize MobileAds::AnchoredAdaptiveBannerSize(ScreenOrientation orientation, int widthPixels)
{
    // FullWidth is resolved here, so the network receives a width in pixels.
    int width = widthPixels == FullWidth ? Device::ScreenWidth() : widthPixels;
    if (AdNetwork* network = AdNetwork::Current()) return network->AdaptiveBannerSize(width, orientation);
    return { width, 0 };
}

} // namespace quill
