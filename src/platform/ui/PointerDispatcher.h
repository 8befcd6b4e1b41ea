// Pointer events for widgets, run in the engine's input phase. A press goes to the topmost
// widget under the pointer that is switched on, accepts input and passes its hit-test filters
// (its object, or the nearest object above it with a pointer handler); drags and the release go
// to that same object; a click follows when the release comes up over it again.
// Screen positions here are pixels with the origin at the lower-left corner, y up.
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Handle.h"

#include <functional>

namespace quill {

class Canvas;
class Engine;
class SceneObject;
class Graphic;

class PointerDispatcher {
public:
    static void ProcessFrame(Engine& engine); // this frame's input events, in order

    // The topmost graphic that would take a press at the screen point, and its canvas.
    static Graphic* HitTest(const Engine& engine, Vec2 screenPoint, const Canvas** canvas = nullptr);
    static SceneObject* ReceiverOf(Graphic* graphic); // the object the graphic's events go to

    // The primary pointer, this frame.
    static Vec2 PointerPosition(); // screen pixels, y up
    static bool PointerHeld();
    static bool PointerWentDown(); // the primary button went down this frame
    static bool PointerCameUp(); // the primary button came up this frame
    static SceneObject* Pressed(); // the object holding the current press, if any

    // While the query names an object (an overlay covering the screen), presses anywhere else go
    // to nobody: what lies under it receives no pointer input. Empty: no owner.
    static void SetInputOwner(std::function<SceneObject*()> owner);

    static Vec2 FromInput(Vec2 inputPosition); // input service coordinates (y down) to screen (y up)
    static Vec2 ToInput(Vec2 screenPosition);

    static void Reset();
};

} // namespace quill
