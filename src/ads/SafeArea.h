// Fits a panel to the device's safe area, or to the strip outside it on one side. The scene
// says when it runs (refreshOnEnable, refreshEveryFrame); a panel set to cover the bottom strip
// and to fit vertically tells the UpdateBannerZone hub its height.
#pragma once

#include "platform/device/Device.h"
#include "platform/math/Vec.h"
#include "platform/scene/Component.h"
#include "platform/ui/RectTransform.h"

namespace safeZone {

class SafeArea : public quill::Component {
public:
    quill::Handle<quill::RectTransform> Panel; // its own rectangle when not set
    bool ConformX = true;
    bool ConformY = true;
    bool isInversLeft = false;
    bool isInversRight = false;
    bool isInversTop = false;
    bool isInversBotton = false;
    bool Logging = false;
    bool refreshOnEnable = true;
    bool refreshEveryFrame = false;

    quill::Rect LastSafeArea {};
    quill::Vec2 LastScreenSize {};
    quill::ScreenOrientation LastOrientation = quill::ScreenOrientation::Portrait;

    void Refresh(); // does nothing while the safe area, the screen and its orientation are unchanged

protected:
    void OnCreate() override { SetFrameUpdates(refreshEveryFrame); }
    void OnEnable() override;
    void OnFrame() override { Refresh(); }

private:
    bool _refreshed = false;
};

} // namespace safeZone
