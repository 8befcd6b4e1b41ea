// A slider: a value between a minimum and a maximum, set by pressing and dragging along the
// slider's rectangle; moves its fill and handle rectangles and raises an event on each change.
#pragma once

#include "platform/reactive/EventStream.h"
#include "platform/scene/Component.h"
#include "platform/ui/PointerHandler.h"

namespace quill {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component, public PointerHandler {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    Handle<RectTransform> fillRect; // stretched from the start to the value
    Handle<RectTransform> handleRect; // placed at the value

    EventStream<float> onValueChanged;

    float Value() const { return _value; }
    void SetValue(float value); // clamped (and rounded with wholeNumbers); notifies on change
    void SetValueWithoutNotify(float value);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);
    void UpdateVisuals();

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

    static bool RegisterType();

protected:
    void OnEnable() override;

private:
    float Clamp(float value) const;
    void SetFromPointer(const PointerEventData& e);

    float _value = 0.0f;
};

} // namespace quill
