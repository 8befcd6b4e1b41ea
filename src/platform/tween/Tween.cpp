// Tween handle operations: each looks its tween up by slot and generation and does nothing when
// the tween has ended.
#include "platform/tween/Tween.h"

#include "platform/tween/TweenManager.h"

namespace quill {

Tween& Tween::SetEase(Ease ease)
{
    // A shake keeps the Linear ease that Shake gave it, because ApplyShake already eases each
    // swing on its own.
    if (_manager && _manager->Live(_slot, _generation) && !_manager->_hot[_slot].shake)
        _manager->_hot[_slot].ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops)
{
    // Step reads a negative count as endless, so -5 is stored as -1; 0 becomes 1, since a tween
    // makes at least one pass.
    if (_manager && _manager->Live(_slot, _generation))
        _manager->_hot[_slot].loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> action)
{
    if (_manager && _manager->Live(_slot, _generation)) _manager->_cold[_slot].onComplete = std::move(action);
    return *this;
}

Tween& Tween::From()
{
    if (!_manager || !_manager->Live(_slot, _generation)) return *this;
    auto& h = _manager->_hot[_slot];
    // A shake starts and ends at its base, so it has no ends to swap.
    if (h.shake) return *this;
    for (int i = 0; i < h.channels; ++i)
        std::swap(h.from[i], h.to[i]);
    // The new start is written at once, so the object does not keep its old value until the next
    // Step.
    if (_manager->Target(_slot).Alive()) _manager->Target(_slot).Write(h.from);
    return *this;
}

void Tween::SetStartValues(const float* values, int count)
{
    if (!_manager || !_manager->Live(_slot, _generation)) return;
    auto& h = _manager->_hot[_slot];
    // A value with the wrong number of components is ignored: From(Vec2) on a 3-channel tween
    // changes nothing.
    if (h.shake || count != h.channels) return;
    for (int i = 0; i < count; ++i)
        h.from[i] = values[i];
    if (_manager->Target(_slot).Alive()) _manager->Target(_slot).Write(h.from);
}

Tween& Tween::From(float value)
{
    const float v[1] = { value };
    SetStartValues(v, 1);
    return *this;
}

Tween& Tween::From(Vec2 value)
{
    const float v[2] = { value.x, value.y };
    SetStartValues(v, 2);
    return *this;
}

Tween& Tween::From(Vec3 value)
{
    const float v[3] = { value.x, value.y, value.z };
    SetStartValues(v, 3);
    return *this;
}

Tween& Tween::From(Color value)
{
    const float v[4] = { value.r, value.g, value.b, value.a };
    SetStartValues(v, 4);
    return *this;
}

Tween& Tween::SetRealTime(bool realTime)
{
    // Elapsed time is kept, so switching clocks in the middle of a pass causes no jump.
    if (_manager && _manager->Live(_slot, _generation)) _manager->_hot[_slot].realTime = realTime;
    return *this;
}

void Tween::Pause()
{
    // Goes through SetPaused instead of setting the flag directly, because the manager's index of
    // paused tweens must change with it.
    if (_manager && _manager->Live(_slot, _generation)) _manager->SetPaused(_slot, true);
}

void Tween::Play()
{
    if (_manager && _manager->Live(_slot, _generation)) _manager->SetPaused(_slot, false);
}

void Tween::Kill(bool complete)
{
    if (!_manager || !_manager->Live(_slot, _generation)) return;
    // Finish writes the end value and so needs a living object; otherwise the tween ends where it
    // is and its completion action is dropped.
    if (complete && _manager->Target(_slot).Alive())
        _manager->Finish(_slot, true);
    else
        _manager->MarkDead(_slot);
}

bool Tween::IsActive() const { return _manager && _manager->Live(_slot, _generation); }

bool Tween::IsPlaying() const { return IsActive() && !_manager->_hot[_slot].paused; }

float Tween::Elapsed() const { return IsActive() ? _manager->_hot[_slot].elapsed : 0.0f; }

int Tween::CompletedLoops() const { return IsActive() ? _manager->_hot[_slot].loopsDone : 0; }

} // namespace quill
