// A clickable widget: raises its click event when a press on it comes up over it, and tints
// its target graphic (the graphic on its own object unless set) while pressed or not clickable.
#pragma once

#include "platform/reactive/EventStream.h"
#include "platform/scene/Component.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/PointerHandler.h"

namespace quill {

class Button : public Component, public PointerHandler {
public:
    Button();
    ~Button() override;

    bool interactable = true; // the clickable flag
    Color normalColor { 1, 1, 1, 1 };
    Color pressedColor { 0.784f, 0.784f, 0.784f, 1 };
    Color disabledColor { 0.784f, 0.784f, 0.784f, 0.5f };
    Handle<Graphic> targetGraphic;

    EventStream<Unit> onClick;

    bool IsInteractable() const { return interactable; }
    void SetInteractable(bool on);
    bool IsPressed() const { return _pressed && _over; }
    Graphic* Target() const;
    void UpdateTint(); // the layout pass calls it every frame, so field changes show

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;

protected:
    void OnEnable() override { UpdateTint(); }
    void OnDisable() override;

private:
    bool _pressed = false;
    bool _over = false;
};

} // namespace quill
