// Seeded fuzzing of the plan file reader: byte mutations of written plans, and their structure with
// wrong types, missing keys, huge numbers, NaN, deep nesting and long strings. Every input must either
// load (and then be a plan within the format's limits, which writes and reads back the same) or be
// refused with a message; none may crash. LOVREMINA_FUZZ_SEED picks the seed (else the clock);
// LOVREMINA_FUZZ_INPUTS the number of inputs (100,000 unless set).

#include "JsonMutations.h"
#include "PlanFile.h"
#include "SurveyPlan.h"

#include "support/FuzzSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

using SurveyRules::PlannedLine;
using SurveyRules::SurveyPlan;

namespace {

SurveyPlan RandomPlan(std::mt19937_64& random, std::size_t lines) {
    const auto pick = [&](std::uint64_t n) { return random() % n; };
    const auto coordinate = [&] { return double(std::int64_t(pick(200000)) - 100000) / 64; };
    SurveyPlan plan;
    std::int32_t number = std::int32_t(pick(20)) - 5;
    for (std::size_t i = 0; i < lines; ++i) {
        PlannedLine line;
        number += 1 + std::int32_t(pick(3));
        line.number = number;
        line.start = {coordinate(), coordinate()};
        line.end = {line.start.x + 1 + coordinate(), line.start.y};
        line.tolerance = double(pick(4000)) / 8;
        if (pick(2) == 0) {
            line.interval = 1 + std::int32_t(pick(100));
        }
        plan.lines.push_back(line);
    }
    return plan;
}

// What the format allows: finite numbers within the limits, distinct numbers, lines of some length.
::testing::AssertionResult WithinTheFormat(const SurveyPlan& plan) {
    if (plan.lines.size() > kPlanLinesLimit) {
        return ::testing::AssertionFailure() << plan.lines.size() << " lines";
    }
    std::set<std::int32_t> numbers;
    for (const PlannedLine& line : plan.lines) {
        for (const double value : {line.start.x, line.start.y, line.end.x, line.end.y}) {
            if (!std::isfinite(value) || std::fabs(value) > kPlanCoordinateLimit) {
                return ::testing::AssertionFailure() << "coordinate " << value;
            }
        }
        if (line.start == line.end) {
            return ::testing::AssertionFailure() << "line " << line.number << " has no length";
        }
        if (!std::isfinite(line.tolerance) || line.tolerance < 0 || line.tolerance > kPlanToleranceLimit) {
            return ::testing::AssertionFailure() << "tolerance " << line.tolerance;
        }
        if (line.interval && (*line.interval < 1 || *line.interval > kPlanIntervalLimit)) {
            return ::testing::AssertionFailure() << "interval " << *line.interval;
        }
        if (!numbers.insert(line.number).second) {
            return ::testing::AssertionFailure() << "number " << line.number << " twice";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(PlanFileFuzz, EveryInputLoadsOrIsRefusedWithAMessage) {
    const std::uint64_t seed = FuzzSeed();
    const long inputs = FuzzInputs(100000);
    std::mt19937_64 random(seed);

    std::vector<std::string> seeds;
    for (const std::size_t lines : {0, 1, 3, 12, 40}) {
        const SurveyPlan plan = RandomPlan(random, lines);
        seeds.push_back(PlanFileText(plan));
        const PlanReading back = ReadPlan(seeds.back());
        ASSERT_TRUE(back.Plan.has_value())
            << "seed " << seed << ": a written plan was refused: " << back.Problem;
        ASSERT_TRUE(*back.Plan == plan) << "seed " << seed << ": a written plan read back otherwise";
    }

    long loaded = 0;
    long refused = 0;
    for (long i = 0; i < inputs; ++i) {
        const std::string input = Mutated(random, seeds);
        const PlanReading reading = ReadPlan(input);
        if (reading.Plan) {
            ++loaded;
            ASSERT_TRUE(reading.Problem.empty()) << "seed " << seed << ", input " << i;
            ASSERT_TRUE(WithinTheFormat(*reading.Plan)) << "seed " << seed << ", input " << i;
            // What loads writes again as it was read.
            const PlanReading again = ReadPlan(PlanFileText(*reading.Plan));
            ASSERT_TRUE(again.Plan.has_value())
                << "seed " << seed << ", input " << i << ": " << again.Problem;
            ASSERT_TRUE(*again.Plan == *reading.Plan) << "seed " << seed << ", input " << i;
        } else {
            ++refused;
            ASSERT_FALSE(reading.Problem.empty())
                << "seed " << seed << ", input " << i << ": refused without a message";
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    std::printf("fuzz plan: %ld inputs (%ld loaded, %ld refused with a message), seed %llu: no crash, none "
                "without an answer\n",
                inputs, loaded, refused, static_cast<unsigned long long>(seed));
}
