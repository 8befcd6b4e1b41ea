// A panel that leaves room for the nominal banner.
#include "ads/AdmobBannerOffset.h"

#include "ads/BannerZoneUpdater.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

using namespace quill;

namespace Ads {

static const bool registeredAdmobBannerOffset = RegisterComponent<AdmobBannerOffset>(
    "AdmobBannerOffset", [](auto& t) { t.Field("_backHeightMultiplier", &AdmobBannerOffset::_backHeightMultiplier); });

void AdmobBannerOffset::OnEnable() { SetSize(BannerZoneUpdater::Instance()->AdBannerHeight()); }

void AdmobBannerOffset::OnFirstFrame()
{
    Handle<AdmobBannerOffset> self(this);
    _listener = BannerZoneUpdater::Instance()->OnSetAdBannerHeight.Add([self](float s) {
        if (AdmobBannerOffset* me = self.Get()) me->SetSize(s);
    });
    // A hub that published before this listener joined (its first frame came first) is heard too.
    SetSize(BannerZoneUpdater::Instance()->AdBannerHeight());
}

void AdmobBannerOffset::OnDestroy()
{
    if (_listener && BannerZoneUpdater::IsAwake()
        && BannerZoneUpdater::Instance()->OnSetAdBannerHeight.HasSubscribers())
        BannerZoneUpdater::Instance()->OnSetAdBannerHeight.Remove(_listener);
}

void AdmobBannerOffset::SetSize(float size)
{
    RectTransform* rt = RectTransform::Of(Object());
    if (!rt) return;
    rt->SetSizeDelta({ rt->SizeDelta().x, size > 0 ? -(_backHeightMultiplier * size) : 0.0f });
}

} // namespace Ads
