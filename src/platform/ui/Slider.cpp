// Slider value handling and pointer dragging.
#include "platform/ui/Slider.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace quill {

// Holds a value within a range and shows it by moving the anchors of a fill and a handle
// rectangle. Pointer presses and drags become a fraction along the slider, then a value passed to
// SetValue, which clamps it, updates the visuals and notifies subscribers, in that order.
bool Slider::RegisterType()
{
    RegisterEnum<SliderDirection>(
        { { "LeftToRight", SliderDirection::LeftToRight }, { "RightToLeft", SliderDirection::RightToLeft },
            { "BottomToTop", SliderDirection::BottomToTop }, { "TopToBottom", SliderDirection::TopToBottom } });
    return RegisterComponent<Slider>("Slider", [](auto& t) {
        t.Field("minValue", &Slider::minValue);
        t.Field("maxValue", &Slider::maxValue);
        t.Field("wholeNumbers", &Slider::wholeNumbers);
        t.Field("interactable", &Slider::interactable);
        t.Field("direction", &Slider::direction);
        t.Field("fillRect", &Slider::fillRect);
        t.Field("handleRect", &Slider::handleRect);
        t.Field("value", &Slider::_value);
    });
}

static const bool registeredSlider = Slider::RegisterType();

float Slider::Clamp(float value) const
{
    // NaN or infinity leaves the current value in place.
    if (!std::isfinite(value)) return _value;
    // The limits may be given in either order, but std::clamp needs the lower one first.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    value = std::clamp(value, lo, hi);
    if (wholeNumbers) value = std::round(value);
    return value;
}

void Slider::SetValue(float value)
{
    const float v = Clamp(value);
    // Compared after clamping and rounding, so a drag on a whole-number slider notifies only when
    // it reaches another step.
    if (v == _value) return;
    _value = v;
    UpdateVisuals();
    onValueChanged.OnNext(_value);
}

void Slider::SetValueWithoutNotify(float value)
{
    _value = Clamp(value);
    UpdateVisuals();
}

float Slider::NormalizedValue() const
{
    if (maxValue == minValue) return 0.0f;
    // Also holds for swapped limits: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
    return std::clamp((_value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * t); }

void Slider::UpdateVisuals()
{
    const float t = NormalizedValue();
    const bool reverse = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const float a = reverse ? 1.0f - t : t;
    if (RectTransform* fill = fillRect.Get()) {
        // The fill spans the slider except for the one edge moved to a. RightToLeft at t = 0.3
        // gives a = 0.7, so min.x is 0.7 and the right 30% is filled.
        Vec2 min { 0, 0 }, max { 1, 1 };
        (vertical ? (reverse ? min.y : max.y) : (reverse ? min.x : max.x)) = a;
        fill->SetAnchors(min, max);
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vec2 min = handle->AnchorMin(), max = handle->AnchorMax();
        // Both anchors meet at a, so the handle keeps a fixed length along the slider; its anchors
        // across it are untouched.
        if (vertical)
            min.y = max.y = a;
        else
            min.x = max.x = a;
        handle->SetAnchors(min, max);
    }
}

void Slider::SetFromPointer(const PointerEventData& e)
{
    const RectTransform* rt = RectTransform::Of(Object());
    if (!rt || !interactable) return;
    auto local = rt->ScreenToLocal(e.position);
    if (!local) return;
    const Rect r = rt->LocalRect();
    const bool vertical = direction == SliderDirection::BottomToTop || direction == SliderDirection::TopToBottom;
    const float length = vertical ? r.height : r.width;
    if (length <= 0) return;
    // Local points are measured from the pivot, so the low edge is subtracted first: with r.x -100
    // and width 200, a local x of 50 gives 0.75, or 0.25 once reversed for RightToLeft.
    float t = vertical ? (local->y - r.y) / length : (local->x - r.x) / length;
    t = std::clamp(t, 0.0f, 1.0f);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& e) { SetFromPointer(e); }

void Slider::OnDrag(const PointerEventData& e) { SetFromPointer(e); }

void Slider::OnEnable()
{
    // The value and limits can be set as fields without passing through SetValue, so they are
    // reconciled here, without notifying.
    _value = Clamp(_value);
    UpdateVisuals();
}

} // namespace quill
