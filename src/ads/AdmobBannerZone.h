// Drives the UpdateBannerZone hub from the banner, so the layout leaves the room the banner's
// backdrop takes: the nominal banner until the banner reports its height, the largest reported
// since after, nothing while advertising is off. The zone is kept in canvas units, so a screen of
// another size (the phone turned) publishes it again at the new scale.
#pragma once

#include "platform/scene/Component.h"

namespace Ads {

class AdmobBannerZone : public quill::Component {
public:
    float _defaultBannerDpi = 50; // the nominal banner height in density-independent units

    void SetHeight(float candidate); // a banner height in pixels, as the ad controller publishes it

protected:
    void OnCreate() override { SetFrameUpdates(true); }
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    int _listener = 0;
    float _candidate = 0;
    int _screenWidth = 0;
    int _screenHeight = 0;
};

} // namespace Ads
