// The engine's seedable random source and its draws.
#include "platform/device/Random.h"

namespace quill {

namespace {
// The 128-bit product of two 64-bit numbers, as its high and low halves (portable: no __int128).
struct Wide {
    std::uint64_t high, low;
};
Wide Multiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32, bLow = b & 0xffffffffu, bHigh = b >> 32;
    const std::uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    const std::uint64_t middle = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    return { hh + (lh >> 32) + (hl >> 32) + (middle >> 32), a * b };
}

// A draw in [0, span) from the 64-bit engine, by multiplying and keeping the high half, with the
// few low halves that would favour some values drawn again. Written out rather than left to
// std::uniform_int_distribution, whose algorithm each standard library chooses for itself: the
// page's library and the desktop's would draw other numbers from the same seed, and a script's
// seed would pick another result in the page. This is the desktop library's own algorithm, so
// the desktop's draws (and every recorded expectation) stay what they were.
std::uint64_t Below(std::mt19937_64& engine, std::uint64_t span)
{
    Wide product = Multiply(engine(), span);
    if (product.low < span) {
        const std::uint64_t threshold = (0 - span) % span;
        while (product.low < threshold)
            product = Multiply(engine(), span);
    }
    return product.high;
}
} // namespace

std::mt19937_64& Random::Engine()
{
    static std::mt19937_64 engine(0x5eed);
    return engine;
}

void Random::Seed(std::uint64_t seed) { Engine().seed(seed); }

float Random::Value()
{
    // 2^24 + 1 equally likely steps, so both 0 and 1 can come out.
    return static_cast<float>(Below(Engine(), (1u << 24) + 1)) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int maxExclusive)
{
    if (maxExclusive <= min) return min;
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(Below(Engine(), span)));
}

} // namespace quill
