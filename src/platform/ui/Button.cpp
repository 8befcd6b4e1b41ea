// Button: click event and state tints.
#include "platform/ui/Button.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/UiKindsInline.h"

namespace quill {

// Turns pointer events into a pressed and an over flag, and these with interactable into one tint
// on the target graphic. A press sets both flags, a drag updates over and a release clears
// pressed, each followed by UpdateTint. The click arrives as its own event and doesn't look at the
// flags.
static const bool registeredButton = RegisterComponent<Button>("Button", [](auto& t) {
    t.Field("interactable", &Button::interactable);
    t.Field("normalColor", &Button::normalColor);
    t.Field("pressedColor", &Button::pressedColor);
    t.Field("disabledColor", &Button::disabledColor);
    t.Field("targetGraphic", &Button::targetGraphic);
});

Button::Button() { UiKinds::Add(this, UiButton); }

Button::~Button() { UiKinds::Remove(this); }

Graphic* Button::Target() const
{
    if (Graphic* g = targetGraphic.Get()) return g;
    return UiKinds::First<Graphic>(Object(), UiGraphic);
}

void Button::SetInteractable(bool on)
{
    interactable = on;
    // Without this, enabling the button again during the same press would show pressedColor.
    if (!on) _pressed = false;
    UpdateTint();
}

void Button::UpdateTint()
{
    Graphic* g = Target();
    if (!g) return;
    if (!interactable)
        g->SetTint(disabledColor);
    else if (_pressed && _over)
        g->SetTint(pressedColor);
    else
        g->SetTint(normalColor);
}

void Button::OnPointerDown(const PointerEventData&)
{
    if (!interactable) return;
    _pressed = true;
    _over = true;
    UpdateTint();
}

void Button::OnDrag(const PointerEventData& e)
{
    _over = e.overPressed;
    UpdateTint();
}

void Button::OnPointerUp(const PointerEventData&)
{
    _pressed = false;
    UpdateTint();
}

void Button::OnPointerClick(const PointerEventData&)
{
    // Tested again here because the button may have been switched off since the press.
    if (interactable && IsActiveAndEnabled()) onClick.OnNext();
}

void Button::OnDisable()
{
    _pressed = false;
    // OnEnable puts the state's tint back.
    if (Graphic* g = Target()) g->SetTint({ 1, 1, 1, 1 });
}

} // namespace quill
