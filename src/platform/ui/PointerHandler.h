// Implemented by components that take pointer events on their object: the dispatcher sends
// down to the topmost widget under the pointer (or its nearest ancestor with a handler), then
// drag and up to that same object, and click when the pointer comes up over it again.
#pragma once

#include "platform/ui/PointerEventData.h"

namespace quill {

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEventData&) { }
    virtual void OnDrag(const PointerEventData&) { }
    virtual void OnPointerUp(const PointerEventData&) { }
    virtual void OnPointerClick(const PointerEventData&) { }
};

} // namespace quill
