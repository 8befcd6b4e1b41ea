// What a widget is told about a pointer event: where the pointer is, where it went down, and
// which widget took the press. Positions are screen pixels with the origin at the lower-left
// corner and y up (the input service reports y down; the dispatcher turns it over).
#pragma once

#include "platform/math/Vec.h"
#include "platform/scene/Handle.h"

namespace quill {

class Canvas;
class SceneObject;
class Graphic;

struct PointerEventData {
    Vec2 position; // now
    Vec2 pressPosition; // where the press began
    Vec2 delta; // since the previous event of this press
    Handle<SceneObject> pressed; // the object that took the press (none before a press)
    Handle<Graphic> hit; // the topmost graphic under the pointer now, if any
    const Canvas* canvas = nullptr; // the canvas the hit graphic was seen through
    bool overPressed = false; // the pointer is over the pressed object now
};

} // namespace quill
