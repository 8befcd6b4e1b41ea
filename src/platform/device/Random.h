// The engine's one random source: seedable, so tests and replays draw the same numbers.
#pragma once

#include <cstdint>
#include <random>

namespace quill {

class Random {
public:
    static void Seed(std::uint64_t seed);
    static float Value(); // uniform in [0, 1], both ends included
    static float Range(float min, float max); // uniform in [min, max], both ends included
    static int Range(int min, int maxExclusive); // uniform in [min, maxExclusive); min when empty
    static std::mt19937_64& Engine();
};

} // namespace quill
