// The safe-area fitter.
#include "ads/SafeArea.h"

#include "ads/UpdateBannerZone.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"

#include <sstream>

using namespace quill;

namespace safeZone {

static const bool registeredSafeArea = RegisterComponent<SafeArea>("SafeArea", [](auto& t) {
    t.Field("Panel", &SafeArea::Panel);
    t.Field("ConformX", &SafeArea::ConformX);
    t.Field("ConformY", &SafeArea::ConformY);
    t.Field("isInversLeft", &SafeArea::isInversLeft);
    t.Field("isInversRight", &SafeArea::isInversRight);
    t.Field("isInversTop", &SafeArea::isInversTop);
    t.Field("isInversBotton", &SafeArea::isInversBotton);
    t.Field("Logging", &SafeArea::Logging);
    t.Field("refreshOnEnable", &SafeArea::refreshOnEnable);
    t.Field("refreshEveryFrame", &SafeArea::refreshEveryFrame);
});

void SafeArea::OnEnable()
{
    if (refreshOnEnable) Refresh();
}

// Turns the safe area into anchor fractions, bends them to a side strip if one is asked for, and
// applies them to the panel.
void SafeArea::Refresh()
{
    RectTransform* panel = Panel.Get();
    if (!panel) panel = RectTransform::Of(Object());
    if (!panel) return;
    Rect r = Device::SafeArea();
    const float W = static_cast<float>(Device::ScreenWidth()), H = static_cast<float>(Device::ScreenHeight());
    const ScreenOrientation orientation = Device::Orientation();
    // _refreshed forces the first pass even when the device values equal the members' defaults.
    // The panel and the flags are not compared, so changing those alone does not trigger a new
    // fit.
    if (_refreshed && r == LastSafeArea && W == LastScreenSize.x && H == LastScreenSize.y
        && orientation == LastOrientation)
        return;
    _refreshed = true;
    LastScreenSize = { W, H };
    LastOrientation = orientation;
    LastSafeArea = r;
    if (W <= 0 || H <= 0) return;
    if (!ConformX) {
        r.x = 0;
        r.width = W;
    }
    if (!ConformY) {
        r.y = 0;
        r.height = H;
    }
    // Anchors are fractions of the screen: with H = 2000, y = 100 and height 1800, lower.y is 0.05
    // and upper.y is 0.95.
    Vec2 lower { r.x / W, r.y / H };
    Vec2 upper { (r.x + r.width) / W, (r.y + r.height) / H };

    // The panel's edges beyond its anchors, in canvas units.
    const Vec2 pos = panel->AnchoredPosition(), size = panel->SizeDelta(), pivot = panel->Pivot();
    // The pivot splits the size around the position: position 0, size 100 and pivot 0.5 give -50
    // and 50.
    const Vec2 offsetMin { pos.x - size.x * pivot.x, pos.y - size.y * pivot.y };
    const Vec2 offsetMax { pos.x + size.x * (1 - pivot.x), pos.y + size.y * (1 - pivot.y) };

    // The top strip runs from the safe area's upper edge to 1, and it wins when the bottom flag is
    // set too.
    if (isInversTop) {
        lower.y = upper.y + offsetMax.y / H;
        upper.y = 1;
    } else if (isInversBotton) {
        upper.y = lower.y + offsetMin.y / H;
        lower.y = 0;
    }
    // The vertical anchors go in before the height is read below, so the hub gets the strip's
    // height.
    panel->SetAnchors(lower, upper);
    if (isInversBotton && ConformY) Ads::UpdateBannerZone::Instance()->AddSafeAreaZone(panel->Size().y);

    if (isInversLeft) {
        // Kept because lower.x is zeroed before upper.x is worked out from the safe area's left
        // edge.
        const float oldLowerX = lower.x;
        lower.x = 0;
        upper.x = oldLowerX + offsetMin.x / W;
    } else if (isInversRight) {
        lower.x = upper.x + offsetMax.x / W;
        upper.x = 1;
    }
    panel->SetAnchors(lower, upper);

    if (Logging) {
        std::ostringstream line;
        line << "New safe area applied to " << Object().Name() << ": x=" << r.x << ", y=" << r.y << ", w=" << r.width
             << ", h=" << r.height << " on full extents w=" << W << ", h=" << H;
        Log::Info(line.str());
    }
}

} // namespace safeZone
