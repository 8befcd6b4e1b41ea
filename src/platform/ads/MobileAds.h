// The ads SDK's entry points: initialisation, the mediation adapter, the request configuration
// with its test devices, and the anchored adaptive banner size. Main-thread only.
#pragma once

#include "platform/ads/AdNetwork.h"
#include "platform/device/Device.h"

#include <functional>

namespace quill {

class MobileAds {
public:
    static constexpr int FullWidth = -1; // the banner width that spans the screen

    // done runs on the network's thread once the SDK is ready.
    static void Initialize(std::function<void(const InitializationStatus&)> done);
    static void InitializeMediationAdapter(); // the partner network's adapter; logs one line
    static void SetRequestConfiguration(const RequestConfiguration& configuration);
    static RequestConfiguration GetRequestConfiguration();
    // The height that suits the width in this orientation; FullWidth: the screen's width.
    static AdSize AnchoredAdaptiveBannerSize(ScreenOrientation orientation, int widthPixels = FullWidth);
};

} // namespace quill
