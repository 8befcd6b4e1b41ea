// A panel that leaves room for the nominal banner.
#include "ads/AdmobBannerOffset.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

using namespace quill;

namespace Ads {

// Turns a banner zone height into a negative height delta on the component's own rectangle,
// keeping the width delta: 100 units at the default 1.15 give -115.
static const bool registeredAdmobBannerOffset = RegisterComponent<AdmobBannerOffset>(
    "AdmobBannerOffset", [](auto& t) { t.Field("_backHeightMultiplier", &AdmobBannerOffset::_backHeightMultiplier); });

void AdmobBannerOffset::SetSize(float size)
{
    RectTransform* rt = RectTransform::Of(Object());
    if (!rt) return;
    // Zero or less puts the delta back to 0, undoing an earlier margin.
    rt->SetSizeDelta({ rt->SizeDelta().x, size > 0 ? -(_backHeightMultiplier * size) : 0.0f });
}

} // namespace Ads
