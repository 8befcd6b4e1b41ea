// Routines: C++20 coroutines owned by a component. A routine runs at once, inside the call that
// starts it, up to its first wait; it stops when its component's object is switched off or
// destroyed, or when stopped by its handle.
//
//   Routine Blink(Image* img) {
//       for (;;) { img->SetAlpha(0); co_await WaitSeconds{0.5f}; img->SetAlpha(1); co_await NextFrame{}; }
//   }
//   RoutineHandle h = StartRoutine(Blink(img));
#pragma once

#include "platform/reactive/Subscription.h"

#include <coroutine>
#include <functional>
#include <memory>

namespace quill {

class Component;
class Engine;

enum class WaitKind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Condition };

struct RoutineState final : Cancelable {
    std::coroutine_handle<> handle;
    WaitKind wait = WaitKind::None;
    double until = 0; // game or real time at which a timed wait ends
    long long frameArmed = 0; // frame in which the wait began
    std::function<bool()> condition;
    Component* owner = nullptr;
    std::weak_ptr<void> ownerAlive;
    bool running = false;
    bool finished = false;

    void Cancel() override;
    bool IsActive() const override { return !finished; }
};

class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
        Routine get_return_object()
        {
            state->handle = std::coroutine_handle<promise_type>::from_promise(*this);
            return Routine(state);
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept
        {
            state->finished = true;
            return {};
        }
        void return_void() { }
        void unhandled_exception();
    };

    Routine(Routine&& other) noexcept
        : _state(std::move(other._state))
    {
    }
    Routine(const Routine&) = delete;
    ~Routine(); // a routine never started is destroyed with its object
    std::shared_ptr<RoutineState> Release() { return std::move(_state); }

private:
    explicit Routine(std::shared_ptr<RoutineState> s)
        : _state(std::move(s))
    {
    }
    std::shared_ptr<RoutineState> _state;
};

// A started routine; Stop ends it. Reads as not running once it ended in any way.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineState> s)
        : _state(std::move(s))
    {
    }
    bool IsRunning() const
    {
        auto s = _state.lock();
        return s && !s->finished;
    }
    void Stop()
    {
        if (auto s = _state.lock()) s->Cancel();
    }
    Subscription AsSubscription() const; // for a SubscriptionBag

private:
    std::weak_ptr<RoutineState> _state;
};

// Waits. Each arms the routine's state; the engine resumes it at the matching point of a frame.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept { }
};
struct NextFrame : WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct EndOfFrame : WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct WaitSeconds : WaitBase { // game time: stands still at time scale 0
    explicit WaitSeconds(float s)
        : seconds(s)
    {
    }
    float seconds = 0;
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct WaitRealSeconds : WaitBase {
    explicit WaitRealSeconds(float s)
        : seconds(s)
    {
    }
    float seconds = 0;
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
};
struct WaitUntil { // checked each frame from the next one on; true at once does not suspend
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept { }
};

} // namespace quill
