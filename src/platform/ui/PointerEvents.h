// Event streams of a widget's pointer events, for components that subscribe to another
// object's presses: PointerEvents::For(image.Object()).down.Subscribe(...).
#pragma once

#include "platform/reactive/EventStream.h"
#include "platform/scene/Component.h"
#include "platform/ui/PointerHandler.h"

namespace quill {

class PointerEvents : public Component, public PointerHandler {
public:
    static PointerEvents& For(SceneObject& object); // the object's own, added when missing

    EventStream<PointerEventData> down;
    EventStream<PointerEventData> drag;
    EventStream<PointerEventData> up;
    EventStream<PointerEventData> click;

    void OnPointerDown(const PointerEventData& e) override { down.OnNext(e); }
    void OnDrag(const PointerEventData& e) override { drag.OnNext(e); }
    void OnPointerUp(const PointerEventData& e) override { up.OnNext(e); }
    void OnPointerClick(const PointerEventData& e) override { click.OnNext(e); }
};

} // namespace quill
