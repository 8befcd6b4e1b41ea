// Running, waiting and stopping component routines.
#include "platform/scene/Routine.h"

#include "platform/log/Log.h"
#include "platform/time/Time.h"

#include <exception>

namespace quill {

void RoutineState::Cancel()
{
    // Set before the handle test, so a routine that stops itself reads as ended at once although
    // its coroutine lives on until it suspends.
    finished = true;
    // A running routine is destroyed by whoever resumed it, once it suspends.
    if (!running && handle) {
        // The member is cleared before destroy because destroying the coroutine runs the
        // destructors of its locals. One of these may call Cancel again, which then finds no
        // handle and cannot destroy twice.
        auto h = handle;
        handle = nullptr;
        h.destroy();
    }
}

void Routine::promise_type::unhandled_exception()
{
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("Routine failed: ") + e.what());
    } catch (...) {
        Log::Error("Routine failed");
    }
}

Routine::~Routine()
{
    // Release leaves _state null, so this cancels only a routine that nobody took over to run.
    if (_state) _state->Cancel();
}

Subscription RoutineHandle::AsSubscription() const
{
    if (auto s = _state.lock()) return Subscription(s);
    return {};
}

namespace {
RoutineState& Arm(std::coroutine_handle<Routine::promise_type> h, WaitKind kind)
{
    RoutineState& s = *h.promise().state;
    s.wait = kind;
    s.frameArmed = Time::FrameCount();
    return s;
}
} // namespace

void NextFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const { Arm(h, WaitKind::NextFrame); }
void EndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const { Arm(h, WaitKind::EndOfFrame); }

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const
{
    // The wait is stored as an absolute time: 0.5 seconds begun at game time 10 gives until =
    // 10.5.
    Arm(h, WaitKind::GameSeconds).until = Time::GameTime() + seconds;
}

void WaitRealSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const
{
    Arm(h, WaitKind::RealSeconds).until = Time::RealTime() + seconds;
}

void WaitUntil::await_suspend(std::coroutine_handle<Routine::promise_type> h) const
{
    Arm(h, WaitKind::Condition).condition = condition;
}

} // namespace quill
