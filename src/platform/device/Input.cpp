// This frame's pointer and key state, built from the host's queue at the engine's input phase.
#include "platform/device/Input.h"

#include <utility>

namespace quill {

namespace {
// Events gather in the queued members and become visible only when BeginFrame moves them into the
// frame's own members. It must therefore run once per frame before the getters are read, and what
// is queued later waits for the next frame.
struct InputState {
    std::vector<PointerEvent> queued, frame;
    int backQueued = 0;
    bool back = false, held = false, wentDown = false, cameUp = false;
    Vec2 position {};
};
InputState& TheInput()
{
    static InputState state;
    return state;
}
} // namespace

void Input::QueuePointer(PointerEventKind kind, Vec2 screenPosition)
{
    TheInput().queued.push_back({ kind, screenPosition });
}
void Input::QueueBack() { ++TheInput().backQueued; }

Vec2 Input::PointerPosition() { return TheInput().position; }
bool Input::PointerHeld() { return TheInput().held; }
bool Input::PointerWentDown() { return TheInput().wentDown; }
bool Input::PointerCameUp() { return TheInput().cameUp; }
bool Input::BackPressed() { return TheInput().back; }
// Clears the press as it is read, so later callers in the same frame get false.
bool Input::TakeBack() { return std::exchange(TheInput().back, false); }
const std::vector<PointerEvent>& Input::FrameEvents() { return TheInput().frame; }

void Input::BeginFrame()
{
    InputState& s = TheInput();
    // Swapping reuses both buffers; the clear then drops the previous frame's events.
    s.frame.swap(s.queued);
    s.queued.clear();
    s.wentDown = s.cameUp = false;
    for (const PointerEvent& e : s.frame) {
        s.position = e.position;
        // Repeated downs or ups change only the position. A down and up within one frame leave
        // held false but both edge flags true.
        if (e.kind == PointerEventKind::Down && !s.held) {
            s.held = true;
            s.wentDown = true;
        } else if (e.kind == PointerEventKind::Up && s.held) {
            s.held = false;
            s.cameUp = true;
        }
    }
    // Several queued presses count as one.
    s.back = s.backQueued > 0;
    s.backQueued = 0;
}

void Input::Reset() { TheInput() = InputState {}; }

} // namespace quill
