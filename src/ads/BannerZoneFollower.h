// The body both followers of a banner zone hub share (Bannerzone, AdmobBannerOffset): the zone
// applied on enable, a listener joined on the first frame and left on destroy. The follower says
// what a zone height does to it in ApplyZone.
#pragma once

#include "platform/scene/Component.h"

namespace Ads {

template <class Hub> class BannerZoneFollower : public quill::Component {
protected:
    virtual void ApplyZone(float size) = 0; // canvas units

    void OnEnable() override { ApplyZone(Hub::Instance()->AdBannerHeight()); }
    void OnFirstFrame() override
    {
        quill::Handle<BannerZoneFollower> self(this);
        _listener = Hub::Instance()->OnSetAdBannerHeight.Add([self](float s) {
            if (BannerZoneFollower* me = self.Get()) me->ApplyZone(s);
        });
        // A hub that published before this listener joined (its first frame came first) is heard too.
        ApplyZone(Hub::Instance()->AdBannerHeight());
    }
    void OnDestroy() override
    {
        if (_listener && Hub::IsAwake() && Hub::Instance()->OnSetAdBannerHeight.HasSubscribers())
            Hub::Instance()->OnSetAdBannerHeight.Remove(_listener);
    }

private:
    int _listener = 0;
};

} // namespace Ads
