// The engine's seedable random source and its draws.
#include "platform/device/Random.h"

namespace quill {

std::mt19937_64& Random::Engine()
{
    static std::mt19937_64 engine(0x5eed);
    return engine;
}

void Random::Seed(std::uint64_t seed) { Engine().seed(seed); }

float Random::Value()
{
    // 2^24 + 1 equally likely steps, so both 0 and 1 can come out.
    std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
    return static_cast<float>(d(Engine())) / static_cast<float>(1u << 24);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int maxExclusive)
{
    if (maxExclusive <= min) return min;
    std::uniform_int_distribution<int> d(min, maxExclusive - 1);
    return d(Engine());
}

} // namespace quill
