// A banner view of the SDK, anchored at the bottom of the screen: load (success, or failure with
// the network's error text), hide, show, destroy, and its height in pixels once loaded.
#pragma once

#include "platform/ads/AdObject.h"

namespace quill {

enum class AdPosition { Bottom };

class BannerView : public AdObject {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position = AdPosition::Bottom)
        : AdObject(AdKind::Banner, std::move(unitId), size)
        , _size(size)
    {
    }

    void Hide();
    void Show();
    float GetHeightInPixels() const; // 0 until loaded
    AdSize Size() const { return _size; }

    AdEvent<>& OnBannerAdLoaded() { return _events->loaded; }
    AdEvent<const AdError&>& OnBannerAdLoadFailed() { return _events->failedToLoad; }

private:
    AdSize _size;
};

} // namespace quill
