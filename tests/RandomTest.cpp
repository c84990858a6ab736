// What the trainer relies on from its generator: depths are the digits 0 to 9, every one of them,
// about equally often, one draw after another from a generator seeded once.

#include "Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Pearson's statistic of observed counts against equal expected counts.
template <std::size_t N> double ChiSquare(const std::array<long, N>& counts, long draws) {
    const double expected = double(draws) / double(N);
    double sum = 0;
    for (const long c : counts) {
        sum += (double(c) - expected) * (double(c) - expected) / expected;
    }
    return sum;
}

} // namespace

// For 9 degrees of freedom the statistic passes 33.7 with a chance of 1 in 10,000; the seeds are fixed,
// so the test is repeatable, and a generator that favours some digits fails it for every seed.
TEST(Random, DepthsAreEveryDigitRoughlyEquallyOften) {
    for (const std::uint64_t seed : {1ull, 7ull, 42ull, 20261216ull, 0xFFFFFFFFFFFFull}) {
        RandSeed(seed);
        constexpr long kDraws = 100000;
        std::array<long, 10> counts{};
        for (long i = 0; i < kDraws; ++i) {
            const int depth = Random(10);
            ASSERT_GE(depth, 0) << "seed " << seed;
            ASSERT_LE(depth, 9) << "seed " << seed;
            ++counts[std::size_t(depth)];
        }
        for (const long c : counts) {
            EXPECT_GT(c, 0) << "seed " << seed;
        }
        EXPECT_LT(ChiSquare(counts, kDraws), 33.7) << "seed " << seed;
    }
}

// Seeded once, the generator goes on along one sequence: a depth says nothing about the next. A
// generator seeded again at each draw (from the clock, or from its own output) repeats or ties
// neighbouring depths, which the 100 pairs of digits show. 99 degrees of freedom: 1 in 10,000 beyond 158.
TEST(Random, EachDepthIsIndependentOfTheOneBefore) {
    RandSeed(3);
    constexpr long kPairs = 200000;
    std::array<long, 100> counts{};
    int previous = Random(10);
    for (long i = 0; i < kPairs; ++i) {
        const int depth = Random(10);
        ++counts[std::size_t(previous) * 10 + std::size_t(depth)];
        previous = depth;
    }
    EXPECT_LT(ChiSquare(counts, kPairs), 158.0);
}

// The application seeds from a high-resolution clock at start-up, so two runs get different depths.
TEST(Random, RandomizeSeedsDifferentlyEachTime) {
    std::vector<int> a;
    std::vector<int> b;
    a.reserve(32);
    b.reserve(32);
    Randomize();
    for (int i = 0; i < 32; ++i) {
        a.push_back(Random(1000000));
    }
    Randomize();
    for (int i = 0; i < 32; ++i) {
        b.push_back(Random(1000000));
    }
    EXPECT_NE(a, b);
}
