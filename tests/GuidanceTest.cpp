// Guidance along a planned line, worked by hand: the side and distance off it, what is left to its end,
// the course back onto it and the fix count-down.

#include "Guidance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace SurveyRules;

namespace {

struct Case {
    const char* what;
    PointD start;
    PointD end;
    PointD at;
    double crossTrack;
    double toEnd;
    double lineCourse;
    double steer;
};

// Tolerance 10: the aim lies 30 ahead of the vessel's foot on the line.
const Case kCases[] = {
    {"on a line east, at its start", {100, 300}, {500, 300}, {100, 300}, 0, 400, 90, 90},
    // y grows down the chart: 30 below a line east is to its right; back towards it is left of east.
    {"30 right of a line east", {100, 300}, {500, 300}, {200, 330}, 30, 300, 90, 45},
    {"30 left of a line east", {100, 300}, {500, 300}, {200, 270}, -30, 300, 90, 135},
    {"on a line north, past its end", {0, 0}, {0, -100}, {0, -150}, 0, -50, 0, 0},
    // Going west, right of the line is north (up the chart).
    {"30 up from a line west", {500, 300}, {100, 300}, {300, 270}, 30, 200, 270, 225},
    {"on a line south-east", {0, 0}, {300, 300}, {150, 150}, 0, std::hypot(150.0, 150.0), 135, 135},
};

} // namespace

TEST(Guidance, FollowsTheLineAsWorkedByHand) {
    for (const Case& c : kCases) {
        PlannedLine line;
        line.start = c.start;
        line.end = c.end;
        const std::optional<Guidance> g = Guide(line, c.at, std::nullopt);
        ASSERT_TRUE(g.has_value()) << c.what;
        EXPECT_NEAR(g->crossTrack, c.crossTrack, 1e-9) << c.what;
        EXPECT_NEAR(g->toEnd, c.toEnd, 1e-9) << c.what;
        EXPECT_NEAR(g->lineCourse, c.lineCourse, 1e-9) << c.what;
        EXPECT_NEAR(g->steer, c.steer, 1e-9) << c.what;
        EXPECT_FALSE(g->ticksToFix.has_value()) << c.what;
    }
}

TEST(Guidance, CountsDownToTheNextFixAndNeverBelowNought) {
    PlannedLine line;
    line.start = {0, 0};
    line.end = {100, 0};
    line.interval = 30;
    EXPECT_EQ(Guide(line, {0, 0}, 12)->ticksToFix, 18);
    EXPECT_EQ(Guide(line, {0, 0}, 45)->ticksToFix, 0);
    EXPECT_FALSE(Guide(line, {0, 0}, std::nullopt)->ticksToFix.has_value()); // no fix yet on the line
}

TEST(Guidance, ALineOfNoLengthGivesNone) {
    PlannedLine line;
    line.start = line.end = {50, 50};
    EXPECT_FALSE(Guide(line, {0, 0}, std::nullopt).has_value());
}
