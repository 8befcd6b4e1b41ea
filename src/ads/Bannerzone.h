// Leaves room for the banner zone of UpdateBannerZone, plus 15 %: as the minimum height of a
// layout slot when one is set, else by shortening its own rectangle.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/LayoutElement.h"

namespace Ads {

class Bannerzone : public quill::Component {
public:
    quill::Handle<quill::LayoutElement> bannerContainer;
    float PercentSize = 15; // set to 15 on every use

    void SetBannerContainer(float size);

protected:
    void OnEnable() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    int _listener = 0;
};

} // namespace Ads
