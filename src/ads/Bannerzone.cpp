// A slot or panel that leaves room for the banner zone.
#include "ads/Bannerzone.h"

#include "ads/UpdateBannerZone.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

using namespace quill;

namespace Ads {

static const bool registeredBannerzone = RegisterComponent<Bannerzone>("Bannerzone", [](auto& t) {
    t.Field("bannerContainer", &Bannerzone::bannerContainer);
    t.Field("PercentSize", &Bannerzone::PercentSize);
});

void Bannerzone::OnEnable() { SetBannerContainer(UpdateBannerZone::Instance()->AdBannerHeight()); }

void Bannerzone::OnFirstFrame()
{
    Handle<Bannerzone> self(this);
    _listener = UpdateBannerZone::Instance()->OnSetAdBannerHeight.Add([self](float s) {
        if (Bannerzone* me = self.Get()) me->SetBannerContainer(s);
    });
    // A hub that published before this listener joined (its first frame came first) is heard too.
    SetBannerContainer(UpdateBannerZone::Instance()->AdBannerHeight());
}

void Bannerzone::OnDestroy()
{
    if (_listener && UpdateBannerZone::IsAwake() && UpdateBannerZone::Instance()->OnSetAdBannerHeight.HasSubscribers())
        UpdateBannerZone::Instance()->OnSetAdBannerHeight.Remove(_listener);
}

void Bannerzone::SetBannerContainer(float size)
{
    PercentSize = 15;
    const float withMargin = size / 100 * PercentSize + size;
    if (LayoutElement* slot = bannerContainer.Get()) {
        slot->SetMinHeight(size > 0 ? withMargin : 0.0f);
    } else if (RectTransform* rt = RectTransform::Of(Object())) {
        rt->SetSizeDelta({ rt->SizeDelta().x, size > 0 ? -withMargin : -size });
    }
}

} // namespace Ads
