// Listening to the banner's height.
#include "ads/BannerHeightListener.h"

#include "ads/AdmobController.h"
#include "platform/device/Device.h"

using namespace quill;

namespace Ads {

// The first frame, the controller's callbacks and a changed screen size all reach Apply through
// SetHeight. It records the height and screen size first, so OnFrame can spot a change and replay
// the same height.
void BannerHeightListener::SetHeight(float candidate)
{
    _candidate = candidate;
    _screenWidth = Device::ScreenWidth();
    _screenHeight = Device::ScreenHeight();
    Apply(candidate);
}

void BannerHeightListener::OnFirstFrame()
{
    if (AdmobController* controller = AdmobController::Instance()) {
        // The callback holds a handle, so a height published after this component is gone does
        // nothing.
        Handle<BannerHeightListener> self(this);
        _listener = controller->OnSetAdBannerHeight.Add([self](float f) {
            if (BannerHeightListener* me = self.Get()) me->SetHeight(f);
        });
    }
    SetHeight(FirstHeight());
}

void BannerHeightListener::OnFrame()
{
    if (Device::ScreenWidth() != _screenWidth || Device::ScreenHeight() != _screenHeight) SetHeight(_candidate);
}

void BannerHeightListener::OnDestroy()
{
    // An id of 0 means the first frame found no controller to join.
    if (AdmobController* controller = AdmobController::Instance(); controller && _listener)
        controller->OnSetAdBannerHeight.Remove(_listener);
}

} // namespace Ads
