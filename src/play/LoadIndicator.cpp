// The voice scan's loading indicator.
#include "play/LoadIndicator.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Timers.h"
#include "platform/tween/Tweens.h"

namespace {
// OnEnable puts the spinner and both rings back to their start, then sets going an endless
// rotation and a repeating timer. Each tick of that timer runs FillTick, which chains the two ring
// animations. OnDisable ends the rotation and the timer, so enabling again begins from a known
// state.
const bool registeredLoadIndicator = quill::RegisterComponent<LoadIndicator>("LoadIndicator", [](auto& t) {
    t.Field("timeRotation", &LoadIndicator::timeRotation);
    t.Field("timeFill", &LoadIndicator::timeFill);
    t.Field("indicatorTrans", &LoadIndicator::indicatorTrans);
    t.Field("circleL", &LoadIndicator::circleL);
});
}

void LoadIndicator::OnEnable()
{
    dis.Clear();
    quill::SceneObject* spinner = indicatorTrans.Get();
    if (spinner) spinner->SetLocalRotation({ 0, 0, 0 });
    for (size_t i = 0; i < 2; ++i) {
        if (quill::Image* ring = circleL.at(i).Get()) ring->SetFillAmount(0);
    }
    // A whole turn ends where it began and the linear ease keeps the speed even, so the loop
    // restarts without a visible jump.
    if (spinner) {
        tween
            = quill::Tweens::Rotation(*spinner, { 0, 0, -360 }, timeRotation).SetEase(quill::Ease::Linear).SetLoops(-1);
    }
    // One period holds both ring phases: with timeFill 1, ring 0 fills from 0 to 1 s, ring 1
    // drains from 1 to 2 s, and the next tick starts over at 2 s.
    quill::Timers::Every(dis, 2 * timeFill, [this] { FillTick(); }, { .firstAtOnce = true });
}

void LoadIndicator::FillTick()
{
    quill::Image* first = circleL.at(0).Get();
    if (!first) return;
    quill::Handle<quill::Image> ring0(first), ring1(circleL.at(1));
    const float fill = timeFill;
    // Completion comes timeFill seconds later, when either image may be gone, so the callback
    // holds handles and looks each ring up again.
    quill::Tweens::Fill(*first, 1.0f, fill).SetEase(quill::Ease::Linear).OnComplete([ring0, ring1, fill] {
        if (quill::Image* r0 = ring0.Get()) r0->SetFillAmount(0);
        if (quill::Image* r1 = ring1.Get()) {
            r1->SetFillAmount(1);
            quill::Tweens::Fill(*r1, 0.0f, fill).SetEase(quill::Ease::Linear);
        }
    });
}

void LoadIndicator::OnDisable()
{
    tween.Kill(false);
    dis.Clear();
}
