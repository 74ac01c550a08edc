/*
 * Draws every number from one function-local Mersenne Twister, so reseeding it changes the draws
 * of all later callers.
 */
#include "engine/core/Random.h"

namespace engine {

std::mt19937_64& Random::Generator() {
    static std::mt19937_64 gen{std::random_device{}()};
    return gen;
}

void Random::InitState(uint64_t seed) { Generator().seed(seed); }

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // This distribution includes both ends, hence the minus one: Range(0, 3) draws 0, 1 or 2.
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(Generator());
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<float> d(minInclusive, maxInclusive);
    return d(Generator());
}

float Random::Value() { return Range(0.0f, 1.0f); }

uint64_t Random::Bits64() { return Generator()(); }

}  // namespace engine
