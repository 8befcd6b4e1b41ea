// Gallery wiring: subscriptions live in the component's life bag.
#include "host/shell/GalleryDemo.h"

#include "foundation/VToast.h"
#include "foundation/VUIAnimator.h"
#include "platform/device/Device.h"
#include "platform/device/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/PointerEvents.h"

#include <algorithm>
#include <cmath>

namespace quill {

// Wires a demo scene's widgets to small reactions, with every widget reached through a handle that
// may be empty, in which case its part is skipped. The fields registered here can be set by name;
// OnCreate then subscribes to the widgets' events, with the component holding the subscriptions.
// OnFirstFrame brings the ring and the animator group to their starting state, and OnFrame polls
// the back key. The tap count, the animator state and the pad's resting colour are kept between
// events.
static const bool registeredGalleryDemo = RegisterComponent<GalleryDemo>("GalleryDemo", [](auto& t) {
    t.Field("counterButton", &GalleryDemo::counterButton);
    t.Field("counterLabel", &GalleryDemo::counterLabel);
    t.Field("slider", &GalleryDemo::slider);
    t.Field("ring", &GalleryDemo::ring);
    t.Field("ringLabel", &GalleryDemo::ringLabel);
    t.Field("link", &GalleryDemo::link);
    t.Field("toastButton", &GalleryDemo::toastButton);
    t.Field("toastText", &GalleryDemo::toastText);
    t.Field("animateButton", &GalleryDemo::animateButton);
    t.Field("animatorGroup", &GalleryDemo::animatorGroup);
    t.Field("pad", &GalleryDemo::pad);
    t.Field("padPressedColor", &GalleryDemo::padPressedColor);
    t.Field("padDot", &GalleryDemo::padDot);
    t.Field("padLabel", &GalleryDemo::padLabel);
});

void GalleryDemo::OnCreate()
{
    SetFrameUpdates(true);
    if (Button* b = counterButton.Get()) {
        b->onClick
            .Subscribe([this](const Unit&) {
                ++_taps;
                if (Label* l = counterLabel.Get()) l->SetText("Taps: " + std::to_string(_taps));
                Log::Info("Gallery: tapped " + std::to_string(_taps) + (_taps == 1 ? " time" : " times"));
            })
            .AddTo(*this);
    }
    if (Slider* s = slider.Get()) {
        s->onValueChanged.Subscribe([this](const float& v) { ShowFill(v); }).AddTo(*this);
    }
    if (RichLabel* r = link.Get()) {
        PointerEvents::For(r->Object())
            .click
            .Subscribe([this](const PointerEventData& e) {
                // Looked up again at click time instead of capturing the pointer from OnCreate, so
                // an empty handle just ends the handler. A click beside the link text yields no id
                // and opens nothing.
                RichLabel* label = link.Get();
                if (!label) return;
                if (std::optional<std::string> id = label->LinkAt(e.position)) {
                    Log::Info("Gallery: link " + *id);
                    Device::OpenUrl(*id);
                }
            })
            .AddTo(*this);
    }
    if (Button* b = toastButton.Get()) {
        b->onClick
            .Subscribe([this](const Unit&) {
                Log::Info("Gallery: toast '" + toastText + "'");
                VToast::showEvent.OnNext(toastText);
            })
            .AddTo(*this);
    }
    if (Button* b = animateButton.Get()) {
        b->onClick
            .Subscribe([this](const Unit&) {
                // Toggles between 1 and 2. OnFirstFrame leaves the state at 1, so the first tap
                // goes to 2 and the second back to 1.
                _animatorState = _animatorState == 1 ? 2 : 1;
                Log::Info("Gallery: animator group '" + animatorGroup + "' to state " + std::to_string(_animatorState));
                VUIAnimator::SetState(animatorGroup, _animatorState);
            })
            .AddTo(*this);
    }
    if (Image* p = pad.Get()) {
        // Read before any press can tint the pad: ShowPad puts this colour back on release.
        _padColor = p->GetColor();
        PointerEvents& events = PointerEvents::For(p->Object());
        events.down.Subscribe([this](const PointerEventData& e) { ShowPad(e, true); }).AddTo(*this);
        events.drag.Subscribe([this](const PointerEventData& e) { ShowPad(e, true); }).AddTo(*this);
        events.up
            .Subscribe([this](const PointerEventData& e) {
                // Must come before the log line, which reads the text ShowPad has just written to
                // the label.
                ShowPad(e, false);
                if (Label* l = padLabel.Get()) Log::Info("Gallery: pad " + l->Text());
            })
            .AddTo(*this);
    }
    if (RectTransform* dot = padDot.Get()) dot->Object().SetActive(false);
}

void GalleryDemo::ShowPad(const PointerEventData& e, bool pressed)
{
    Image* p = pad.Get();
    if (!p) return;
    p->SetColor(pressed ? padPressedColor : _padColor);
    const RectTransform* area = RectTransform::Of(p->Object());
    if (!area) return;
    // Local units of the pad are canvas units: the swipe reads the same on every screen.
    const Vec2 at = area->ScreenToLocal(e.position).value_or(Vec2 {});
    // A position that cannot be converted counts as the pad's local origin.
    const Vec2 from = area->ScreenToLocal(e.pressPosition).value_or(Vec2 {});
    if (RectTransform* dot = padDot.Get()) {
        dot->Object().SetActive(pressed);
        const Rect r = area->LocalRect();
        // The dot is held inside the pad, then measured from its centre. With a pad spanning 0 to
        // 200 in x, a touch at 230 is clamped to 200 and gives an offset of 100.
        dot->SetAnchoredPosition(
            { std::clamp(at.x, r.x, r.XMax()) - r.Center().x, std::clamp(at.y, r.y, r.YMax()) - r.Center().y });
    }
    if (Label* l = padLabel.Get()) {
        // Uses the unclamped points, so a swipe may read longer than the pad. From 10.2 to 50.9 is
        // 40.7, shown as 41.
        const long dx = std::lround(at.x - from.x), dy = std::lround(at.y - from.y);
        const std::string delta = std::to_string(dx) + ", " + std::to_string(dy);
        l->SetText(pressed ? "drag " + delta : "swiped " + delta);
    }
}

void GalleryDemo::OnFirstFrame()
{
    // No change event has to arrive first: the ring takes the slider's initial value here.
    if (Slider* s = slider.Get()) ShowFill(s->Value());
    VUIAnimator::SetDefault(animatorGroup);
    VUIAnimator::SetState(animatorGroup, 1);
    _animatorState = 1;
}

void GalleryDemo::OnFrame()
{
    if (Input::BackPressed()) {
        Log::Info("Gallery: back pressed, quitting");
        Device::Quit();
    }
}

void GalleryDemo::ShowFill(float value)
{
    // The fill needs a fraction, whatever range the slider has: on a slider from 0 to 10, the
    // value 2.5 gives 0.25 and the label "25%". The raw value serves only when the slider is gone.
    const float amount = slider.Get() ? slider.Get()->NormalizedValue() : value;
    if (Image* i = ring.Get()) i->SetFillAmount(amount);
    if (Label* l = ringLabel.Get()) l->SetText(std::to_string(static_cast<int>(std::lround(amount * 100))) + "%");
}

} // namespace quill
