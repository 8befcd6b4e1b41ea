// Ease curves evaluated through tweeny's easing equations, normalised to 0..1, and their names.
#include "platform/tween/Ease.h"

#include "platform/tween/EaseCurves.h"

#include <array>

namespace quill {

namespace {

constexpr std::array<std::string_view, EaseCount> Names = {
    "Linear",
    "InSine",
    "OutSine",
    "InOutSine",
    "InQuad",
    "OutQuad",
    "InOutQuad",
    "InCubic",
    "OutCubic",
    "InOutCubic",
    "InQuart",
    "OutQuart",
    "InOutQuart",
    "InQuint",
    "OutQuint",
    "InOutQuint",
    "InExpo",
    "OutExpo",
    "InOutExpo",
    "InCirc",
    "OutCirc",
    "InOutCirc",
    "InElastic",
    "OutElastic",
    "InOutElastic",
    "InBack",
    "OutBack",
    "InOutBack",
    "InBounce",
    "OutBounce",
    "InOutBounce",
};

} // namespace

float EaseValue(Ease ease, float t)
{
    // The end points are pinned: the exponential curves of the equations only come within 2^-10
    // of them, and a tween must finish exactly on its target.
    return detail::EasePinned(ease, t);
}

std::string_view EaseName(Ease ease)
{
    auto index = static_cast<unsigned>(ease);
    return index < Names.size() ? Names[index] : std::string_view("OutQuad");
}

std::optional<Ease> EaseFromName(std::string_view name)
{
    for (int i = 0; i < EaseCount; ++i)
        if (Names[i] == name) return static_cast<Ease>(i);
    return std::nullopt;
}

} // namespace quill
