#pragma once
// The engine's one uniform random generator. Unseeded runs draw a fresh seed; --seed and
// tests make runs repeatable.
#include <cstdint>
#include <random>

namespace engine {

class Random {
public:
    static void InitState(uint64_t seed);
    // Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float Value();  // [0, 1]
    static uint64_t Bits64();
    static std::mt19937_64& Generator();
};

}  // namespace engine
