// Banner zone hub.
#include "ads/UpdateBannerZone.h"

#include "platform/scene/ComponentRegistry.h"

using namespace quill;

namespace Ads {

static const bool registeredUpdateBannerZone = RegisterComponent<UpdateBannerZone>("UpdateBannerZone");

} // namespace Ads
