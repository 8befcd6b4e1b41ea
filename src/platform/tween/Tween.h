// A handle to one tween of a TweenManager. Settings chain (SetEase(...).SetLoops(...).OnComplete(...));
// every call on a handle whose tween has ended, or on an empty handle, does nothing.
#pragma once

#include "platform/math/Vec.h"
#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>

namespace quill {

class TweenManager;

class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    Tween& SetLoops(int loops); // total passes, each from the start value; -1 forever
    Tween& OnComplete(std::function<void()> action); // replaces the action; runs once, after the last pass
    Tween& From(); // jump to the end value now and tween back to where it was
    Tween& From(float value); // start from this value instead of the current one
    Tween& From(Vec2 value);
    Tween& From(Vec3 value);
    Tween& From(Color value);
    Tween& SetRealTime(bool realTime); // steps with real time, not game time

    void Pause(); // stays where it is until Play or Kill
    void Play();
    void Kill(bool complete = false); // complete: jump to the end and run the completion action

    bool IsActive() const; // not ended (playing or paused)
    bool IsPlaying() const; // active and not paused
    float Elapsed() const; // seconds into the current pass
    int CompletedLoops() const;
    explicit operator bool() const { return IsActive(); }

private:
    friend class TweenManager;
    Tween(TweenManager* manager, std::uint32_t slot, std::uint32_t generation)
        : _manager(manager)
        , _slot(slot)
        , _generation(generation)
    {
    }
    void SetStartValues(const float* values, int count);

    TweenManager* _manager = nullptr;
    std::uint32_t _slot = 0;
    std::uint32_t _generation = 0;
};

} // namespace quill
