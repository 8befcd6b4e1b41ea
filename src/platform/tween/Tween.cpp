// Tween handle operations: each looks its tween up by slot and generation and does nothing when
// the tween has ended.
#include "platform/tween/Tween.h"

#include "platform/tween/TweenManager.h"

namespace quill {

Tween& Tween::SetEase(Ease ease)
{
    if (auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr)
        if (!r->shake)
            r->ease = ease;
    return *this;
}

Tween& Tween::SetLoops(int loops)
{
    if (auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr)
        r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> action)
{
    if (auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr)
        r->onComplete = std::move(action);
    return *this;
}

Tween& Tween::From()
{
    if (auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr) {
        if (r->shake)
            return *this;
        for (int i = 0; i < r->channels; ++i)
            std::swap(r->from[i], r->to[i]);
        if (r->target->Alive())
            r->target->Write(r->from);
    }
    return *this;
}

void Tween::SetStartValues(const float* values, int count)
{
    auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr;
    if (!r || r->shake || count != r->channels)
        return;
    for (int i = 0; i < count; ++i)
        r->from[i] = values[i];
    if (r->target->Alive())
        r->target->Write(r->from);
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
    if (auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr)
        r->realTime = realTime;
    return *this;
}

void Tween::Pause()
{
    if (_manager && _manager->Find(_slot, _generation))
        _manager->SetPaused(_slot, true);
}

void Tween::Play()
{
    if (_manager && _manager->Find(_slot, _generation))
        _manager->SetPaused(_slot, false);
}

void Tween::Kill(bool complete)
{
    auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr;
    if (!r)
        return;
    if (complete && r->target->Alive())
        _manager->Finish(_slot, true);
    else
        _manager->MarkDead(_slot);
}

bool Tween::IsActive() const
{
    return _manager && _manager->Find(_slot, _generation);
}

bool Tween::IsPlaying() const
{
    auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr;
    return r && !r->paused;
}

float Tween::Elapsed() const
{
    auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr;
    return r ? r->elapsed : 0.0f;
}

int Tween::CompletedLoops() const
{
    auto* r = _manager ? _manager->Find(_slot, _generation) : nullptr;
    return r ? r->loopsDone : 0;
}

} // namespace quill
