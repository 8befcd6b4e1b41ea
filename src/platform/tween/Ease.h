// Ease curves for tweens: linear and the standard sine, quad, cubic, quart, quint, expo, circ,
// elastic, back and bounce equations in in / out / in-out forms, as a plain enum and a function.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quill {

enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

constexpr int EaseCount = static_cast<int>(Ease::InOutBounce) + 1;
constexpr Ease DefaultEase = Ease::OutQuad;

// The eased fraction of t in 0..1; t outside is clamped, and every curve gives exactly 0 at 0 and
// exactly 1 at 1 so a tween lands on its target. Elastic and back overshoot in between.
float EaseValue(Ease ease, float t);

std::string_view EaseName(Ease ease); // "OutQuad"
std::optional<Ease> EaseFromName(std::string_view name); // exact names of EaseName

} // namespace quill
