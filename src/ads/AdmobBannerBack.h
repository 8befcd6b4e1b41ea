// Sizes a backdrop image behind the banner from the height the ad controller publishes, never
// lower than the nominal banner, with a margin; 0 high while advertising is off.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/Image.h"

namespace Ads {

class AdmobBannerBack : public quill::Component {
public:
    float _defaultBannerDpi = 50; // a banner height in density-independent units
    float _backHeightMultiplier = 1.15f;
    quill::Handle<quill::Image> _bannerBack;

    float BannerHeight() const; // the backdrop rectangle's height adjustment
    void SetHeight(float candidate); // the sizing step, given a height in pixels

protected:
    void OnCreate() override { SetFrameUpdates(true); }
    void OnFirstFrame() override;
    void OnFrame() override; // a screen of another size (the phone turned): sized again at its scale
    void OnDestroy() override;

private:
    int _listener = 0;
    float _candidate = 0;
    int _screenWidth = 0;
    int _screenHeight = 0;
};

} // namespace Ads
