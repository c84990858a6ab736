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

TEST(Random, DepthsAreEveryDigitFromZeroToNine) {
    RandSeed(7);
    std::array<int, 10> counts{};
    for (int i = 0; i < 10000; ++i) {
        const int value = Random(10);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 9);
        ++counts[size_t(value)];
    }
    for (const int c : counts) {
        EXPECT_GT(c, 0);
    }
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
