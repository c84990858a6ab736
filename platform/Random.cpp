/*
 * Draws whole numbers from one shared generator, which repeats the same sequence in every run
 * until it is seeded.
 */
#include "Random.h"

#include <cassert>
#include <chrono>
#include <random>

namespace {

std::mt19937_64& Generator() {
    static std::mt19937_64 generator;
    return generator;
}

} // namespace

void Randomize() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    RandSeed(static_cast<std::uint64_t>(ticks));
}

void RandSeed(std::uint64_t seed) {
    Generator().seed(seed);
}

int Random(int range) {
    assert(range > 0);
    // Both ends are inclusive: a range of 6 gives 0 to 5.
    std::uniform_int_distribution<int> distribution(0, range - 1);
    return distribution(Generator());
}
