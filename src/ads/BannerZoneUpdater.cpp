// Banner zone hub.
#include "ads/BannerZoneUpdater.h"

#include "ads/AdmobController.h"
#include "ads/GUIController.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Engine.h"

using namespace quill;

namespace Ads {

static const bool registeredBannerZoneUpdater = RegisterComponent<BannerZoneUpdater>("BannerZoneUpdater");

void BannerZoneUpdater::OnCreate() { Engine::Current().KeepOnLoad(Object()); }

void BannerZoneUpdater::SetAdBannerHeight(float pixels)
{
    // The height is stored before it is published, so a listener that reads AdBannerHeight() sees
    // the value it was passed. Without an awake GUIController the pixels are stored unconverted.
    _mAdBannerHeight = GUIController::IsAwake() ? GUIController::Instance()->ToCanvasUnits(pixels) : pixels;
    if (OnSetAdBannerHeight.HasSubscribers()) OnSetAdBannerHeight.Invoke(_mAdBannerHeight);
}

void BannerZoneUpdater::AddSafeAreaZone(float size)
{
    _sizeSafeArea = size;
    if (OnSetAdBannerHeight.HasSubscribers()) OnSetAdBannerHeight.Invoke(_mAdBannerHeight);
}

void BannerZoneUpdater::OnFirstFrame()
{
    AdmobController* controller = AdmobController::Instance();
    // The nominal height is only a fallback: a height set before the first frame is kept, and
    // without a controller the zone stays 0.
    if (_mAdBannerHeight <= 0 && controller) SetAdBannerHeight(controller->NominalBannerPixels());
}

} // namespace Ads
