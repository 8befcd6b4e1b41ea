// Ease curves evaluated through tweeny's easing equations, normalised to 0..1.
#include "platform/tween/Ease.h"

#include <array>
#include <cstdint> // tweeny's headers need it before them with g++ 12
#include <tweeny/easing.h>

namespace quill {

namespace {

using EaseFn = float (*)(float);

template <typename E>
constexpr EaseFn Wrap(E)
{
    return [](float t) { return E::template run<float>(t, 0.0f, 1.0f); };
}

using te = tweeny::easing;

// Indexed by Ease; the order must follow the enum.
constexpr std::array<EaseFn, EaseCount> Table = {
    Wrap(te::linear),
    Wrap(te::sinusoidalIn), Wrap(te::sinusoidalOut), Wrap(te::sinusoidalInOut),
    Wrap(te::quadraticIn), Wrap(te::quadraticOut), Wrap(te::quadraticInOut),
    Wrap(te::cubicIn), Wrap(te::cubicOut), Wrap(te::cubicInOut),
    Wrap(te::quarticIn), Wrap(te::quarticOut), Wrap(te::quarticInOut),
    Wrap(te::quinticIn), Wrap(te::quinticOut), Wrap(te::quinticInOut),
    Wrap(te::exponentialIn), Wrap(te::exponentialOut), Wrap(te::exponentialInOut),
    Wrap(te::circularIn), Wrap(te::circularOut), Wrap(te::circularInOut),
    Wrap(te::elasticIn), Wrap(te::elasticOut), Wrap(te::elasticInOut),
    Wrap(te::backIn), Wrap(te::backOut), Wrap(te::backInOut),
    Wrap(te::bounceIn), Wrap(te::bounceOut), Wrap(te::bounceInOut),
};

constexpr std::array<std::string_view, EaseCount> Names = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InElastic", "OutElastic", "InOutElastic",
    "InBack", "OutBack", "InOutBack",
    "InBounce", "OutBounce", "InOutBounce",
};

} // namespace

float EaseValue(Ease ease, float t)
{
    // The end points are pinned: the exponential curves of the equations only come within 2^-10
    // of them, and a tween must finish exactly on its target.
    if (!(t > 0.0f)) // also NaN
        return 0.0f;
    if (t >= 1.0f)
        return 1.0f;
    auto index = static_cast<unsigned>(ease);
    if (index >= Table.size())
        index = static_cast<unsigned>(DefaultEase);
    return Table[index](t);
}

std::string_view EaseName(Ease ease)
{
    auto index = static_cast<unsigned>(ease);
    return index < Names.size() ? Names[index] : std::string_view("OutQuad");
}

std::optional<Ease> EaseFromName(std::string_view name)
{
    for (int i = 0; i < EaseCount; ++i)
        if (Names[i] == name)
            return static_cast<Ease>(i);
    return std::nullopt;
}

} // namespace quill
