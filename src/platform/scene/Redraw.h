// Whether what the screen shows may have changed since it was last drawn. Everything whose
// change reaches the screen's pixels raises it where it changes: objects switched on or off,
// created, moved, reparented, reordered or destroyed; components enabled, disabled, added or
// destroyed; widget properties, texts, pictures, rectangles and fade alphas (and so every
// tween, which sets them); scene loads. Setters raise it only when the value really changes,
// so a frame that sets what is already there (the layout pass does, every frame) leaves it
// down. The host compares the version with the one it last drew and skips drawing a frame
// where it is the same. Raising it too often costs a frame drawn again; missing a change would
// leave an old picture on the screen, so when in doubt, raise it.
#pragma once

#include <cstdint>
#include <utility>

namespace quill {

class Redraw {
public:
    static void Mark(); // something drawn changed
    static std::uint64_t Version(); // a new value after every Mark

    // field = value, raising the flag if that changes it. True when it changed.
    template <class T, class V> static bool Change(T& field, V&& value)
    {
        if (field == value) return false;
        field = std::forward<V>(value);
        Mark();
        return true;
    }
};

} // namespace quill
