// Canvas scaling: the log-space blend of the width and height ratios, as phone layouts use.
#include "platform/ui/Canvas.h"

#include "platform/device/Device.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiKindsInline.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace quill {

// Fits a layout drawn for a reference resolution to the device's screen. PixelRect picks the
// screen area to use, ScaleFactor derives one scale from it, and CanvasRect gives that area in
// layout units. UpdateFromScreen writes scale and position to the root canvas's object only; the
// static lookups walk up the parents to find the canvases over an object.
bool Canvas::RegisterType()
{
    return RegisterComponent<Canvas>("Canvas", [](auto& t) {
        t.Field("referenceResolution", &Canvas::_referenceResolution);
        t.Field("matchWidthOrHeight", &Canvas::_matchWidthOrHeight);
        t.Field("sortingLayer", &Canvas::_sortingLayer);
        t.Field("sortingOrder", &Canvas::_sortingOrder);
        t.Field("overrideSorting", &Canvas::_overrideSorting);
        t.Field("adaptsToLandscape", &Canvas::_adaptsToLandscape);
    });
}

static const bool registeredCanvas = Canvas::RegisterType();

Canvas::Canvas() { UiKinds::Add(this, UiCanvas); }

Canvas::~Canvas() { UiKinds::Remove(this); }

namespace {
// Each axis falls back on its own, so the divisions and logarithms below never see a zero or
// negative reference.
Vec2 Reference(Vec2 resolution)
{
    return { resolution.x > 0 ? resolution.x : 1080.0f, resolution.y > 0 ? resolution.y : 1920.0f };
}
} // namespace

float Canvas::ScaleFactor() const
{
    const Rect area = PixelRect();
    const float w = std::max(area.width, 1.0f), h = std::max(area.height, 1.0f);
    const Vec2 reference = Reference(_referenceResolution);
    // clamp would let a NaN through, so non-finite values become 0, which means match the width.
    const float match = std::clamp(std::isfinite(_matchWidthOrHeight) ? _matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
    const float logW = std::log2(w / reference.x), logH = std::log2(h / reference.y);
    // Blending logarithms treats doubling and halving as equal opposites: ratios 2 and 0.5 at
    // match 0.5 give 1, where a plain average gives 1.25.
    return std::exp2(logW + (logH - logW) * match);
}

Rect Canvas::PixelRect() const
{
    const float w = static_cast<float>(std::max(Device::ScreenWidth(), 1));
    const float h = static_cast<float>(std::max(Device::ScreenHeight(), 1));
    const Vec2 reference = Reference(_referenceResolution);
    // A landscape screen shows a portrait layout pillarboxed: the full height, the width of the
    // layout's proportions, centred. A layout that is itself wider than tall fills the screen.
    if (w > h && !_adaptsToLandscape && reference.y > reference.x) {
        // A 1920 by 1080 screen with a 1080 by 1920 reference gives width 607.5 and a left edge of
        // 656.25.
        const float width = h * reference.x / reference.y;
        return { (w - width) * 0.5f, 0, width, h };
    }
    return { 0, 0, w, h };
}

Rect Canvas::CanvasRect() const
{
    const float s = ScaleFactor();
    const Rect area = PixelRect();
    const float w = area.width / s, h = area.height / s;
    // The origin is the centre. That 607.5 by 1080 area has scale 0.5625, which gives 1080 by 1920
    // again.
    return { -w * 0.5f, -h * 0.5f, w, h };
}

bool Canvas::IsRootCanvas() const
{
    for (SceneObject* p = Object().Parent(); p; p = p->Parent())
        if (UiKinds::First<Canvas>(*p, UiCanvas)) return false;
    return true;
}

Canvas* Canvas::RootOf(const SceneObject& object)
{
    Canvas* found = nullptr;
    // No early exit: the last canvas found is the topmost one.
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto* c = UiKinds::First<Canvas>(*o, UiCanvas)) found = c;
    return found;
}

bool Canvas::DisabledAt(const SceneObject& object)
{
    for (const SceneObject* o = &object; o; o = o->Parent())
        if (auto* c = UiKinds::First<Canvas>(*o, UiCanvas); c && !c->Enabled()) return true;
    return false;
}

void Canvas::UpdateFromScreen()
{
    // A nested canvas already inherits the root's scale through its parents; setting it again
    // would multiply the two.
    if (!IsRootCanvas()) return;
    const float s = ScaleFactor();
    Object().SetLocalScale({ s, s, 1 });
    const Vec3 p = Object().LocalPosition();
    Object().SetLocalPosition(
        { static_cast<float>(Device::ScreenWidth()) * 0.5f, static_cast<float>(Device::ScreenHeight()) * 0.5f, p.z });
}

void Canvas::OnCreate()
{
    UiSystem::EnsureInstalled();
    RectTransform::ApplyTree(Object());
}

} // namespace quill
