// Touch pad: press, drag and release bookkeeping.
#include "foundation/TouchPad.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Time.h"
#include "platform/ui/PointerDispatcher.h"
#include "platform/ui/PointerEvents.h"

using namespace quill;

// Links the press, drag and release events of the image to the values others subscribe to. A press
// stores the starting point and time, and drag and release are both measured against them.
static const bool registeredTouchPad = RegisterComponent<TouchPad>("TouchPad");

Vec3 TouchPad::Pointer()
{
    const Vec2 p = PointerDispatcher::PointerPosition();
    return { p.x, p.y, 0 };
}

void TouchPad::OnCreate()
{
    image = Handle<Image>(GetComponent<Image>());
    if (!image) throw std::invalid_argument("TouchPad on '" + Object().Path() + "' has no image");
    PointerEvents& events = PointerEvents::For(image->Object());
    // The callbacks hold a handle instead of the bare pointer and check it on each event, so one
    // that finds the component gone does nothing.
    Handle<TouchPad> self(this);
    events.down
        .Subscribe([self](const PointerEventData&) {
            TouchPad* pad = self.Get();
            if (!pad) return;
            pad->downPointV3 = Pointer();
            pad->_pressTime = Time::GameTime();
            pad->timeDeltaDrag = 0;
        })
        .AddTo(*this);
    events.drag
        .Subscribe([self](const PointerEventData&) {
            TouchPad* pad = self.Get();
            if (!pad) return;
            pad->pointV3 = Pointer();
            // A press at (100, 50) dragged to (130, 90) gives (30, 40, 0); it is the total since
            // the press, not the step since the last drag event.
            pad->deltaDragV3 = pad->pointV3.Value() - pad->downPointV3.Value();
            pad->timeDeltaDrag = static_cast<float>(Time::GameTime() - pad->_pressTime);
        })
        .AddTo(*this);
    events.up
        .Subscribe([self](const PointerEventData&) {
            TouchPad* pad = self.Get();
            if (!pad) return;
            pad->upPointV3 = Pointer();
            pad->deltaV3 = pad->upPointV3.Value() - pad->downPointV3.Value();
            // Subtracted as doubles and narrowed afterwards, so a large clock value does not cost
            // precision.
            pad->timeDrag = static_cast<float>(Time::GameTime() - pad->_pressTime);
            pad->timeDeltaDrag = 0;
        })
        .AddTo(*this);
}
