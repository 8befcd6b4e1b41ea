// Banner zone hub: a hub seeded on its first frame with the nominal banner height.
// Listeners hear the zone height in canvas units. Survives scene loads.
#pragma once

#include "foundation/Singleton.h"

namespace Ads {

class BannerZoneUpdater : public Singleton<BannerZoneUpdater> {
public:
    float AdBannerHeight() const { return _mAdBannerHeight; }
    void SetAdBannerHeight(float pixels); // converted with the GUIController's canvas when it is awake
    void AddSafeAreaZone(float size); // stores the size, then re-publishes the unchanged zone height
    float SizeSafeArea() const { return _sizeSafeArea; }

    AtomicCallbackList<float> OnSetAdBannerHeight;

protected:
    void OnCreate() override;
    void OnFirstFrame() override;

private:
    float _mAdBannerHeight = 0;
    float _sizeSafeArea = 0;
};

} // namespace Ads
