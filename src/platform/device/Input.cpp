// This frame's pointer and key state, built from the host's queue at the engine's input phase.
#include "platform/device/Input.h"

namespace quill {

namespace {
struct InputState {
    std::vector<PointerEvent> queued, frame;
    int backQueued = 0;
    bool back = false, held = false, wentDown = false, cameUp = false;
    Vec2 position {};
};
InputState& S()
{
    static InputState state;
    return state;
}
} // namespace

void Input::QueuePointer(PointerEventKind kind, Vec2 screenPosition) { S().queued.push_back({ kind, screenPosition }); }
void Input::QueueBack() { ++S().backQueued; }

Vec2 Input::PointerPosition() { return S().position; }
bool Input::PointerHeld() { return S().held; }
bool Input::PointerWentDown() { return S().wentDown; }
bool Input::PointerCameUp() { return S().cameUp; }
bool Input::BackPressed() { return S().back; }
const std::vector<PointerEvent>& Input::FrameEvents() { return S().frame; }

void Input::BeginFrame()
{
    InputState& s = S();
    s.frame.swap(s.queued);
    s.queued.clear();
    s.wentDown = s.cameUp = false;
    for (const PointerEvent& e : s.frame) {
        s.position = e.position;
        if (e.kind == PointerEventKind::Down && !s.held) {
            s.held = true;
            s.wentDown = true;
        } else if (e.kind == PointerEventKind::Up && s.held) {
            s.held = false;
            s.cameUp = true;
        }
    }
    s.back = s.backQueued > 0;
    s.backQueued = 0;
}

void Input::Reset() { S() = InputState {}; }

} // namespace quill
