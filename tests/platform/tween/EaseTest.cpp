// Ease curves against the standard easing equations, written out here independently.
#include "platform/tween/Ease.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace quill;

namespace {

// Each curve is checked twice over: the reference functions here recompute it in double precision
// from its formula, and a table pairs every `Ease` value with its reference so one loop can
// compare them. The references build on each other, with out forms mirroring in forms and in-out
// forms joining two half-size copies. The later tests pin fixed values, inputs outside 0 to 1, and
// the conversion between names and values.
constexpr double Pi = 3.14159265358979323846;

double OutBounceRef(double t)
{
    // 7.5625 is 2.75 squared, so this arc reaches exactly 1 at t = 1 / 2.75. The offsets added in
    // the later arcs make each of them meet 1 at its edges too, which keeps the curve continuous.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        // Shifts t so the parabola's lowest point sits at zero. For t = 0.5 this gives -0.125 /
        // 2.75, and the result is 0.015625 + 0.75 = 0.765625.
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

double InOut(double t, const std::function<double(double)>& in)
{
    // The second half is the first one turned about the point (0.5, 0.5). With a quadratic `in`, t
    // = 0.75 gives 1 - in(0.5) / 2 = 0.875.
    return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

double InElasticRef(double t, double period)
{
    // The ends are pinned because the formula does not reach zero at t = 0, where the power is
    // still 2^-10.
    if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
    // A quarter period of phase shift puts the sine at -1 when t = 1, so the negated product
    // arrives at 1.
    const double s = period / 4;
    return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * Pi / period);
}

struct EaseCase {
    Ease ease;
    std::function<double(double)> ref;
};

} // namespace

TEST(Ease, MatchesTheStandardEquationsAtStartMiddleAndEnd)
{
    // `power` is captured by value because the returned lambda outlives this call.
    auto in = [](int power) { return [power](double t) { return std::pow(t, power); }; };
    auto out = [](int power) { return [power](double t) { return 1 - std::pow(1 - t, power); }; };
    auto inOut = [](int power) {
        return [power](double t) { return t < 0.5 ? std::pow(2 * t, power) / 2 : 1 - std::pow(2 - 2 * t, power) / 2; };
    };
    // Without the special case the curve would start at 2^-10 instead of 0.
    auto inExpo = [](double t) { return t <= 0 ? 0.0 : std::pow(2, 10 * t - 10); };
    auto inCirc = [](double t) { return 1 - std::sqrt(1 - t * t); };
    const double s = 1.70158;
    auto inBack = [s](double t) { return t * t * ((s + 1) * t - s); };
    auto inBounce = [](double t) { return 1 - OutBounceRef(1 - t); };

    const EaseCase cases[] = {
        { Ease::Linear, [](double t) { return t; } },
        { Ease::InSine, [](double t) { return 1 - std::cos(t * Pi / 2); } },
        { Ease::OutSine, [](double t) { return std::sin(t * Pi / 2); } },
        { Ease::InOutSine, [](double t) { return -(std::cos(Pi * t) - 1) / 2; } },
        { Ease::InQuad, in(2) },
        { Ease::OutQuad, out(2) },
        { Ease::InOutQuad, inOut(2) },
        { Ease::InCubic, in(3) },
        { Ease::OutCubic, out(3) },
        { Ease::InOutCubic, inOut(3) },
        { Ease::InQuart, in(4) },
        { Ease::OutQuart, out(4) },
        { Ease::InOutQuart, inOut(4) },
        { Ease::InQuint, in(5) },
        { Ease::OutQuint, out(5) },
        { Ease::InOutQuint, inOut(5) },
        { Ease::InExpo, inExpo },
        { Ease::OutExpo, [inExpo](double t) { return 1 - inExpo(1 - t); } },
        { Ease::InOutExpo, [inExpo](double t) { return InOut(t, inExpo); } },
        { Ease::InCirc, inCirc },
        { Ease::OutCirc, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); } },
        { Ease::InOutCirc, [inCirc](double t) { return InOut(t, inCirc); } },
        { Ease::InElastic, [](double t) { return InElasticRef(t, 0.3); } },
        { Ease::OutElastic, [](double t) { return 1 - InElasticRef(1 - t, 0.3); } },
        { Ease::InOutElastic,
            [](double t) {
                // The in-out form stretches its period by 1.5.
                return t < 0.5 ? InElasticRef(2 * t, 0.45) / 2 : 1 - InElasticRef(2 - 2 * t, 0.45) / 2;
            } },
        { Ease::InBack, inBack },
        { Ease::OutBack, [inBack](double t) { return 1 - inBack(1 - t); } },
        { Ease::InOutBack,
            [s](double t) {
                // The in-out form overshoots more, so the same cubic is rebuilt with a larger
                // constant before `InOut` halves it.
                const double s2 = s * 1.525;
                auto f = [s2](double x) { return x * x * ((s2 + 1) * x - s2); };
                return InOut(t, f);
            } },
        { Ease::InBounce, inBounce },
        { Ease::OutBounce, OutBounceRef },
        { Ease::InOutBounce, [inBounce](double t) { return InOut(t, inBounce); } },
    };
    // A new curve without a row in the table stops the test here, before the loop.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(EaseCount));

    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)));
        // The ends must be exact, while the middle points get a small tolerance for float
        // arithmetic.
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
        // These three values are exact in float, so the cast adds no error of its own.
        for (double t : { 0.25, 0.5, 0.75 })
            EXPECT_NEAR(EaseValue(c.ease, static_cast<float>(t)), c.ref(t), 2e-4) << "t=" << t;
    }
}

TEST(Ease, KnownMiddleValuesAndClamping)
{
    EXPECT_FLOAT_EQ(EaseValue(Ease::OutQuad, 0.5f), 0.75f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InCubic, 0.5f), 0.125f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::OutBounce, 0.5f), 0.765625f);
    EXPECT_FLOAT_EQ(EaseValue(Ease::InExpo, 0.5f), 0.03125f);
    EXPECT_LT(EaseValue(Ease::InBack, 0.25f), 0.0f); // back dips below the start
    // Unclamped, out-quad would give -15 for -3 and -35 for 7.
    EXPECT_EQ(EaseValue(Ease::OutQuad, -3.0f), 0.0f);
    EXPECT_EQ(EaseValue(Ease::OutQuad, 7.0f), 1.0f);
    // NaN fails every ordered comparison, so it needs its own check: the expected result is the
    // start value.
    EXPECT_EQ(EaseValue(Ease::OutQuad, std::nanf("")), 0.0f);
    EXPECT_EQ(DefaultEase, Ease::OutQuad);
}

TEST(Ease, NamesRoundTrip)
{
    // Relies on the enumerators running from 0 to EaseCount - 1 without gaps.
    for (int i = 0; i < EaseCount; ++i) {
        const auto ease = static_cast<Ease>(i);
        EXPECT_EQ(EaseFromName(EaseName(ease)), ease);
    }
    EXPECT_EQ(EaseFromName("OutCirc"), Ease::OutCirc);
    // Names are case-sensitive, and an unknown or empty one gives an empty optional, not the
    // default ease.
    EXPECT_FALSE(EaseFromName("outcirc").has_value());
    EXPECT_FALSE(EaseFromName("").has_value());
}
