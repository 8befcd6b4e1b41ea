// Turns presses and drags on an image into points, distances and durations other components
// subscribe to. Positions come from the global pointer (screen pixels, z = 0), times from the
// game clock.
#pragma once

#include "platform/reactive/ReactiveValue.h"
#include "platform/scene/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandler.h"

class TouchPad : public quill::Component, public quill::PointerHandler {
public:
    quill::Handle<quill::Image> image;
    quill::Vec3Reactive downPointV3;
    quill::Vec3Reactive upPointV3;
    quill::Vec3Reactive pointV3;
    quill::Vec3Reactive deltaDragV3; // pointV3 - downPointV3, while dragging
    quill::Vec3Reactive deltaV3; // upPointV3 - downPointV3, at release
    quill::FloatReactive timeDrag; // seconds from press to release
    float timeDeltaDrag = 0.0f; // seconds since the press while dragging; 0 otherwise

    // Its own handlers do nothing: the work is done by subscriptions to its image's events.
    void OnPointerDown(const quill::PointerEventData&) override { }
    void OnDrag(const quill::PointerEventData&) override { }
    void OnPointerUp(const quill::PointerEventData&) override { }

protected:
    void OnCreate() override;

private:
    static quill::Vec3 Pointer();
    double _pressTime = 0.0;
};
