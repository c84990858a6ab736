#include "Random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

TEST(Random, ASeedFixesTheSequence) {
    RandSeed(42);
    std::vector<int> first;
    for (int i = 0; i < 100; ++i) {
        first.push_back(Random(10));
    }
    RandSeed(42);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(Random(10), first[size_t(i)]);
    }
}

TEST(Random, DepthsAreUniformOverZeroToNine) {
    RandSeed(7);
    std::array<int, 10> counts{};
    const int draws = 100000;
    for (int i = 0; i < draws; ++i) {
        const int value = Random(10);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 9);
        ++counts[size_t(value)];
    }
    // Chi-square with 9 degrees of freedom; 27.88 is its 0.999 quantile. The seed is fixed, so this
    // either always passes or always fails.
    double chi = 0;
    const double expected = draws / 10.0;
    for (const int c : counts) {
        chi += (c - expected) * (c - expected) / expected;
    }
    EXPECT_LT(chi, 27.88);
}

TEST(Random, RandomizeSeedsDifferentlyEachTime) {
    std::vector<int> a;
    std::vector<int> b;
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
