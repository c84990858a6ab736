#pragma once

#include <cstdint>

// The process's pseudo-random generator. The application seeds it once at start-up from a
// high-resolution clock (Randomize), so every run differs; tests fix the seed with RandSeed.
void Randomize();
void RandSeed(std::uint64_t seed);

// A uniformly distributed whole number from 0 to range - 1; range must be positive.
int Random(int range);
