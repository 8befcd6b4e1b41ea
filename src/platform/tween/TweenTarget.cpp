// Ready-made tween targets over functions and plain float arrays.
#include "platform/tween/TweenTarget.h"

#include <cassert>
#include <utility>

namespace quill {

// Stores the callbacks of a function target, whose alive check may stay empty, and copies a float
// array target's values out and in.
FunctionTweenTarget::FunctionTweenTarget(
    int channels, Getter get, Setter set, AliveCheck alive, const void* object, int property)
    : _channels(channels)
    , _get(std::move(get))
    , _set(std::move(set))
    , _alive(std::move(alive))
    , _object(object)
    , _property(property)
{
    assert(channels >= 1 && channels <= 4 && "a tween target has 1 to 4 channels");
    // The parameters were moved from above, so only the members can be tested here.
    assert(_get && _set && "a function tween target needs a getter and a setter");
}

void FloatTweenTarget::Read(float* out) const
{
    // Both arrays must hold at least _channels floats.
    for (int i = 0; i < _channels; ++i)
        out[i] = _values[i];
}

void FloatTweenTarget::Write(const float* values)
{
    for (int i = 0; i < _channels; ++i)
        _values[i] = values[i];
}

} // namespace quill
