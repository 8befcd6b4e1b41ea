// Template part of UiKinds, for files that already include the scene's component headers.
#pragma once

#include "platform/scene/Component.h"
#include "platform/ui/UiKinds.h"

namespace quill {

template <class T> T* UiKinds::First(const SceneObject& object, UiKind kind)
{
    for (const auto& c : object.Components())
        if ((Of(c.get()) & kind) && !c->IsDestroying()) return static_cast<T*>(c.get());
    return nullptr;
}

} // namespace quill
