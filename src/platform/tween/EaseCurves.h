// The ease curves as one inline switch over tweeny's equations, for code that evaluates them in
// a hot loop (the tween manager); everyone else calls EaseValue. Include from .cpp files only.
#pragma once

#include "platform/tween/Ease.h"

#include <cstdint> // tweeny's headers need it before them with g++ 12
#include <tweeny/easing.h>

namespace quill::detail {

// Hidden: a shared library would otherwise call it through the symbol table instead of inlining.
[[gnu::visibility("hidden")]] inline float EaseCurve(Ease ease, float t)
{
    using te = tweeny::easing;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return te::sinusoidalIn.run(t, 0.0f, 1.0f);
    case Ease::OutSine:
        return te::sinusoidalOut.run(t, 0.0f, 1.0f);
    case Ease::InOutSine:
        return te::sinusoidalInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuad:
        return te::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuad:
        return te::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuad:
        return te::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::InCubic:
        return te::cubicIn.run(t, 0.0f, 1.0f);
    case Ease::OutCubic:
        return te::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCubic:
        return te::cubicInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuart:
        return te::quarticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuart:
        return te::quarticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuart:
        return te::quarticInOut.run(t, 0.0f, 1.0f);
    case Ease::InQuint:
        return te::quinticIn.run(t, 0.0f, 1.0f);
    case Ease::OutQuint:
        return te::quinticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutQuint:
        return te::quinticInOut.run(t, 0.0f, 1.0f);
    case Ease::InExpo:
        return te::exponentialIn.run(t, 0.0f, 1.0f);
    case Ease::OutExpo:
        return te::exponentialOut.run(t, 0.0f, 1.0f);
    case Ease::InOutExpo:
        return te::exponentialInOut.run(t, 0.0f, 1.0f);
    case Ease::InCirc:
        return te::circularIn.run(t, 0.0f, 1.0f);
    case Ease::OutCirc:
        return te::circularOut.run(t, 0.0f, 1.0f);
    case Ease::InOutCirc:
        return te::circularInOut.run(t, 0.0f, 1.0f);
    case Ease::InElastic:
        return te::elasticIn.run(t, 0.0f, 1.0f);
    case Ease::OutElastic:
        return te::elasticOut.run(t, 0.0f, 1.0f);
    case Ease::InOutElastic:
        return te::elasticInOut.run(t, 0.0f, 1.0f);
    case Ease::InBack:
        return te::backIn.run(t, 0.0f, 1.0f);
    case Ease::OutBack:
        return te::backOut.run(t, 0.0f, 1.0f);
    case Ease::InOutBack:
        return te::backInOut.run(t, 0.0f, 1.0f);
    case Ease::InBounce:
        return te::bounceIn.run(t, 0.0f, 1.0f);
    case Ease::OutBounce:
        return te::bounceOut.run(t, 0.0f, 1.0f);
    case Ease::InOutBounce:
        return te::bounceInOut.run(t, 0.0f, 1.0f);
    }
    return te::quadraticOut.run(t, 0.0f, 1.0f);
}

// With the end points pinned: exactly 0 at or below 0 (and for NaN), exactly 1 at or above 1.
[[gnu::visibility("hidden")]] inline float EasePinned(Ease ease, float t)
{
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return EaseCurve(ease, t);
}

} // namespace quill::detail
