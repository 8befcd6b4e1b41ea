// Pointer and key input. The host queues what happened between frames; the engine's input
// phase turns the queue into this frame's state ("went down / came up this frame") and the
// widgets' dispatcher reads this frame's events in order. Positions are screen pixels, origin at
// the top-left corner, y down, as the desktop reports them.
#pragma once

#include "platform/math/Vec.h"

#include <vector>

namespace quill {

enum class PointerEventKind { Down, Move, Up };

struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Move;
    Vec2 position {};
};

class Input {
public:
    // Host side (any time between frames).
    static void QueuePointer(PointerEventKind kind, Vec2 screenPosition);
    static void QueueBack();

    // Read by everyone during the frame.
    static Vec2 PointerPosition();
    static bool PointerHeld();
    static bool PointerWentDown(); // the primary button went down this frame
    static bool PointerCameUp(); // the primary button came up this frame
    static bool BackPressed(); // the back key went down this frame
    // The back key of this frame for the caller alone: true when it went down, and from then on
    // BackPressed() reads false this frame (an overlay covering the screen owns it).
    static bool TakeBack();
    static const std::vector<PointerEvent>& FrameEvents();

    // Engine side.
    static void BeginFrame();
    static void Reset();
};

} // namespace quill
