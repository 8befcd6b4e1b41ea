// Which widget kinds a component is, without dynamic_cast: every widget class records itself
// here from its constructor and removes itself in its destructor, so the per-frame walks (layout,
// drawing order, hit tests) find rectangles, canvases and graphics with one lookup each.
#pragma once

#include <cstdint>

namespace quill {

class Component;
class SceneObject;

enum UiKind : std::uint8_t {
    UiRect = 1,
    UiCanvas = 2,
    UiGraphic = 4,
    UiLabel = 8,
    UiButton = 16,
    UiFade = 32,
    UiLine = 64,
};

class UiKinds {
public:
    static void Add(const Component* component, UiKind kind);
    static void Remove(const Component* component);
    static std::uint8_t Of(const Component* component); // 0 for anything else

    // The first component of the object with the kind, or none; T must be the class that kind
    // stands for (RectTransform for UiRect...).
    template <class T> static T* First(const SceneObject& object, UiKind kind);
};

} // namespace quill
