// The pointer event streams component.
#include "platform/ui/PointerEvents.h"

#include "platform/scene/ComponentRegistry.h"

namespace quill {

// Registers the event stream component and finds or adds it on an object, so repeated calls share
// the same streams.
static const bool registeredPointerEvents = RegisterComponent<PointerEvents>("PointerEvents");

PointerEvents& PointerEvents::For(SceneObject& object)
{
    if (auto* existing = object.GetComponent<PointerEvents>()) return *existing;
    return object.AddComponent<PointerEvents>();
}

} // namespace quill
