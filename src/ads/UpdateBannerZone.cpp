// Banner zone hub.
#include "ads/UpdateBannerZone.h"

#include "ads/GUIController.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

using namespace quill;

namespace Ads {

static const bool registeredUpdateBannerZone = RegisterComponent<UpdateBannerZone>("UpdateBannerZone");

void UpdateBannerZone::OnCreate() { Engine::Current().KeepOnLoad(Object()); }

void UpdateBannerZone::SetAdBannerHeight(float pixels)
{
    // Conversion happens once, as the height is stored; a height set before the GUIController is
    // awake stays in pixels until the next call.
    mAdBannerHeight = GUIController::IsAwake() ? GUIController::Instance()->ToCanvasUnits(pixels) : pixels;
    if (OnSetAdBannerHeight.HasSubscribers()) OnSetAdBannerHeight.Invoke(mAdBannerHeight);
}

void UpdateBannerZone::AddSafeAreaZone(float size)
{
    // Stored before publishing, so a listener that asks for SizeSafeArea() during the callback
    // gets the new size.
    sizeSafeArea = size;
    if (OnSetAdBannerHeight.HasSubscribers()) OnSetAdBannerHeight.Invoke(mAdBannerHeight);
}

} // namespace Ads
