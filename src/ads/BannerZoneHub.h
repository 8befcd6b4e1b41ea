// The body both banner zone hubs share (UpdateBannerZone, BannerZoneUpdater): the zone height in
// canvas units, the safe-area strip's size, and the listeners that hear the zone each time either
// is set. A hub survives scene loads.
#pragma once

#include "ads/GUIController.h"
#include "foundation/Singleton.h"
#include "platform/scene/Engine.h"

namespace Ads {

template <class Self> class BannerZoneHub : public Singleton<Self> {
public:
    float AdBannerHeight() const { return _adBannerHeight; }
    void SetAdBannerHeight(float pixels) // converted with the GUIController's canvas when it is awake
    {
        _adBannerHeight = GUIController::IsAwake() ? GUIController::Instance()->ToCanvasUnits(pixels) : pixels;
        Publish();
    }
    void AddSafeAreaZone(float size) // stores the size, then re-publishes the unchanged zone height
    {
        _sizeSafeArea = size;
        Publish();
    }
    float SizeSafeArea() const { return _sizeSafeArea; }

    AtomicCallbackList<float> OnSetAdBannerHeight;

protected:
    void OnCreate() override { quill::Engine::Current().KeepOnLoad(this->Object()); }

private:
    void Publish()
    {
        if (OnSetAdBannerHeight.HasSubscribers()) OnSetAdBannerHeight.Invoke(_adBannerHeight);
    }

    float _adBannerHeight = 0;
    float _sizeSafeArea = 0;
};

} // namespace Ads
