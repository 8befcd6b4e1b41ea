// Confetti that flutters into place when its screen shows.
#include "foundation/VConfetti.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {
const bool registeredVConfetti = quill::RegisterComponent<VConfetti>("VConfetti", [](auto& t) {
    t.Field("fall", &VConfetti::fall);
    t.Field("sway", &VConfetti::sway);
    t.Field("spin", &VConfetti::spin);
    t.Field("minTime", &VConfetti::minTime);
    t.Field("maxTime", &VConfetti::maxTime);
    t.Field("maxDelay", &VConfetti::maxDelay);
});
}

namespace {

// The pieces' own draws: decoration takes no number from the game's random source, so what a
// seed decides (a scan's answer) is the same whatever the menu showed before.
float Draw(float min, float max)
{
    static std::minstd_rand pieces(20260105);
    return min + (max - min) * float(pieces() - pieces.min()) / float(pieces.max() - pieces.min());
}

} // namespace

void VConfetti::OnEnable()
{
    quill::RectTransform* rect = quill::RectTransform::Of(Object());
    if (!rect) return;
    if (!_hasRest) {
        _rest = rect->AnchoredPosition();
        _restTurn = Object().LocalRotation().z;
        _hasRest = true;
    }
    _duration = std::max(0.1f, Draw(minTime, std::max(minTime, maxTime)));
    _delay = Draw(0.0f, std::max(0.0f, maxDelay));
    _side = Draw(0, 1) > 0.5f ? 1.0f : -1.0f;
    _time = 0;
    _falling = true;
    Place(0);
    SetFrameUpdates(true);
}

void VConfetti::OnFrame()
{
    _time += quill::Time::RealDeltaTime();
    const float progress = std::clamp((_time - _delay) / _duration, 0.0f, 1.0f);
    Place(progress);
    if (progress >= 1.0f) {
        _falling = false;
        SetFrameUpdates(false);
    }
}

void VConfetti::OnDisable()
{
    if (_falling) Place(1);
    _falling = false;
    SetFrameUpdates(false);
}

void VConfetti::Place(float progress)
{
    quill::RectTransform* rect = quill::RectTransform::Of(Object());
    if (!rect) return;
    const float left = 1.0f - progress; // what is still to come
    const float eased = 1.0f - left * left; // fast at first, gently down onto the rest
    const float swing = _side * sway * left * std::sin(progress * 3.0f * std::numbers::pi_v<float>);
    rect->SetAnchoredPosition({ _rest.x + swing, _rest.y + fall * (1.0f - eased) });
    quill::Vec3 turn = Object().LocalRotation();
    turn.z = _restTurn + _side * spin * (1.0f - eased);
    Object().SetLocalRotation(turn);
}
