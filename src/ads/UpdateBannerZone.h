// Banner zone hub: a hub whose height the scene sets; the safe-area fitter makes it publish again.
// Listeners hear the zone height in canvas units. Survives scene loads.
#pragma once

#include "foundation/Singleton.h"

namespace Ads {

class UpdateBannerZone : public Singleton<UpdateBannerZone> {
public:
    float AdBannerHeight() const { return mAdBannerHeight; }
    void SetAdBannerHeight(float pixels); // converted with the GUIController's canvas when it is awake
    void AddSafeAreaZone(float size); // stores the size, then re-publishes the unchanged zone height
    float SizeSafeArea() const { return sizeSafeArea; }

    AtomicCallbackList<float> OnSetAdBannerHeight;

protected:
    void OnCreate() override;

private:
    float mAdBannerHeight = 0;
    float sizeSafeArea = 0;
};

} // namespace Ads
