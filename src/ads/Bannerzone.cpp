// A slot or panel that leaves room for the banner zone.
#include "ads/Bannerzone.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

using namespace quill;

namespace Ads {

// Reserves the zone height plus a percentage, either as a layout slot's minimum height or as a
// negative height delta on its own rectangle; the slot wins when both exist.
static const bool registeredBannerzone = RegisterComponent<Bannerzone>("Bannerzone", [](auto& t) {
    t.Field("bannerContainer", &Bannerzone::bannerContainer);
    t.Field("PercentSize", &Bannerzone::PercentSize);
});

void Bannerzone::SetBannerContainer(float size)
{
    PercentSize = 15;
    // A zone of 200 gives 200 / 100 * 15 + 200 = 230.
    const float withMargin = size / 100 * PercentSize + size;
    if (LayoutElement* slot = bannerContainer.Get()) {
        slot->SetMinHeight(size > 0 ? withMargin : 0.0f);
    } else if (RectTransform* rt = RectTransform::Of(Object())) {
        rt->SetSizeDelta({ rt->SizeDelta().x, size > 0 ? -withMargin : -size });
    }
}

} // namespace Ads
