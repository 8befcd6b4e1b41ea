// Shortens its own rectangle by the banner zone of BannerZoneUpdater times a margin, so a panel
// stretched over its parent ends above the banner (put its pivot at the top).
#pragma once

#include "platform/scene/Component.h"

namespace Ads {

class AdmobBannerOffset : public quill::Component {
public:
    float _backHeightMultiplier = 1.15f;

    void SetSize(float size); // canvas units; 0 or less: no margin

protected:
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    int _listener = 0;
};

} // namespace Ads
