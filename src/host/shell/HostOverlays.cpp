// The stack of overlays: which one is on top, and the input it owns.
#include "host/shell/HostOverlays.h"

#include "platform/device/Input.h"
#include "platform/log/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/PointerDispatcher.h"

#include <limits>

namespace quill {

namespace {
// The nearest canvas counts, the object's own first, then its parents' in turn; 0 when there is
// none up to the root.
int SortingOrderOf(SceneObject& object)
{
    for (SceneObject* o = &object; o; o = o->Parent())
        if (const Canvas* canvas = o->GetComponent<Canvas>()) return canvas->SortingOrder();
    return 0;
}

// An object already being destroyed counts as down, so a layer that has just closed gets neither
// the pointer nor the back key.
SceneObject* Covering(const HostOverlays::Layer& layer)
{
    SceneObject* object = layer.covering ? layer.covering() : nullptr;
    return object && !object->IsDestroying() ? object : nullptr;
}
} // namespace

HostOverlays::HostOverlays(Engine& engine)
    : _engine(engine)
{
    _inputCallback = engine.AddPhaseCallback(FramePhase::Input, [this] { TakeBack(); });
    PointerDispatcher::SetInputOwner([this] { return Top(); });
}

HostOverlays::~HostOverlays()
{
    // The owner function holds this object's address, so it is cleared before the object goes.
    PointerDispatcher::SetInputOwner(nullptr);
    // _engine is touched only while it is still the current engine.
    if (Engine::TryCurrent() == &_engine) _engine.RemovePhaseCallback(_inputCallback);
}

void HostOverlays::Add(Layer layer) { _layers.push_back(std::move(layer)); }

const HostOverlays::Layer* HostOverlays::TopLayer() const
{
    const Layer* top = nullptr;
    // With the lowest int as the start and >= below, a covering layer is taken whatever its order,
    // even a negative one.
    int topOrder = std::numeric_limits<int>::min();
    for (const Layer& layer : _layers) {
        SceneObject* object = Covering(layer);
        if (!object) continue;
        const int order = SortingOrderOf(*object);
        if (order >= topOrder) {
            top = &layer;
            topOrder = order;
        }
    }
    return top;
}

SceneObject* HostOverlays::Top() const
{
    const Layer* top = TopLayer();
    return top ? Covering(*top) : nullptr;
}

void HostOverlays::TakeBack()
{
    if (!Input::BackPressed()) return;
    const Layer* top = TopLayer();
    if (!top) return;
    // Taken before the layer's own handler runs, and also when it has none.
    Input::TakeBack();
    Log::Info("Host: the back key goes to the " + top->name);
    if (top->back) top->back();
}

} // namespace quill
