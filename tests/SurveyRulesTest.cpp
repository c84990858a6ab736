// The survey's arithmetic without a window: this target links no Qt.

#include "SurveyRules.h"
#include "ExerciseEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace SurveyRules;

namespace {

// What a fix list gives back: the value through a text of 15 significant digits.
double Through15Digits(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return std::strtod(text, nullptr);
}

PointD FixAt(PointF marker) {
    return MarkCentre(MarkerCentre(marker, 25, 65), 20);
}

} // namespace

TEST(SurveyRules, CourseFromDial) {
    struct Row {
        double dial, before, course;
    };
    const Row rows[] = {
        {-45, 0, 45}, {180, 0, 180}, {0.4, 0, 359.6}, {90, 0, 270}, {-90, 0, 90}, {0, 0, 0}, {0, 123, 123},
    };
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(CourseFromDial(row.dial, row.before), row.course) << "dial " << row.dial;
    }
}

TEST(SurveyRules, MotionStepFollowsTheCompassCourse) {
    EXPECT_EQ(MotionStep({96, 360}, 0, 10).x, 96.0f);
    EXPECT_EQ(MotionStep({96, 360}, 0, 10).y, 350.0f);
    EXPECT_EQ(MotionStep({96, 360}, 90, 1).x, 97.0f);
    EXPECT_EQ(MotionStep({96, 360}, 90, 1).y, 360.0f);
    EXPECT_EQ(MotionStep({96, 360}, 180, 3).y, 363.0f);
    EXPECT_EQ(MotionStep({96, 360}, 270, 4).x, 92.0f);
}

// From the first fix on, a depth comes on exactly every third tick at every speed and course: the
// anchor sits at the sheet's offset from the marker, so two ticks' distances sum to under 300 and three
// to over it. A fix moves the anchor but keeps the sum, so one two ticks after a sounding brings the
// next on the following tick.
// Run through the exercise's engine, so the order of a tick's steps is the one the window runs.
TEST(SurveyRules, ADepthOnEveryThirdTickAtEverySpeedAndCourse) {
    class Five final : public DepthSource {
    public:
        int NextDepth(PointD /*at*/, std::int64_t /*ticks*/) override { return 5; }
    } depths;
    for (int speed = 1; speed <= 10; ++speed) {
        for (const double course : {0.0, 12.3, 45.0, 90.0, 137.0, 180.0, 225.0, 270.0, 315.0, 359.6}) {
            ExerciseEngine engine(PlainTexts());
            const double dial = course <= 180 ? -course : 360 - course;
            engine.Apply(JournalEvent::Switched(true, dial), {}, depths);
            ASSERT_DOUBLE_EQ(engine.Model().u, course);
            engine.Apply(JournalEvent::FixTaken(0), "1", depths);
            std::vector<int> soundings;
            for (int tick = 1; tick <= 30; ++tick) {
                if (engine.Apply(JournalEvent::Ticked(speed), {}, depths).sounded) {
                    soundings.push_back(tick);
                }
                if (tick == 23) {
                    engine.Apply(JournalEvent::FixTaken(0), "1",
                                 depths); // two ticks after tick 21's sounding
                }
            }
            const std::vector<int> expected{3, 6, 9, 12, 15, 18, 21, 24, 27, 30};
            EXPECT_EQ(soundings, expected) << "speed " << speed << " course " << course;
            // The row really ran its 30 ticks along the course at its speed.
            const PointF start = ExerciseStart{}.marker;
            const PointF marker = engine.Model().marker;
            EXPECT_NEAR(std::hypot(marker.x - start.x, marker.y - start.y), 30.0 * speed, 1e-3)
                << "speed " << speed << " course " << course;
        }
    }
    EXPECT_FALSE(SoundingDue(1e9, false)); // no depths before the exercise's first fix
}

// The centre is summed in double precision: a float sum would drop the lowest bit of the marker's
// position where the sum crosses a power of two.
TEST(SurveyRules, FixCentreKeepsEveryBitOfTheMarkersPosition) {
    const PointD centre = FixAt({120.00000762939453f, 223.50001525878906f});
    EXPECT_EQ(centre.x, 142.50000762939453);
    EXPECT_EQ(centre.y, 266.00001525878906);
    const PointD start = FixAt({96, 360});
    EXPECT_EQ(start.x, 118.5);
    EXPECT_EQ(start.y, 402.5);
}

// Where a track line drawn from a fix ends: its pivot is the fix, and a line turned by t runs in the
// screen direction (-sin t, cos t).
PointD TrackEnd(PointD fix, PointD previous, float rotation) {
    const double t = static_cast<double>(rotation) * 3.14159265358979323846 / 180;
    const double length = TrackLength(fix, previous);
    return {fix.x - length * std::sin(t), fix.y + length * std::cos(t)};
}

// Along an unchanged course the track keeps the marker's rotation exactly, and that rotation still
// reaches the previous fix however the floats of the marker's position and the 15-digit texts of the
// fix lists round; legs of one and two ticks are the hardest, being the shortest.
TEST(SurveyRules, TrackAlongAnUnchangedCourseKeepsTheMarkersRotation) {
    const double courses[] = {0, 15, 20, 45, 89.9999, 90, 137.3, 180, 200, 270, 301.7, 359.6};
    const float speeds[] = {1, 2, 7, 10};
    const PointF starts[] = {
        {96, 360}, {120.00000762939453f, 223.50001525878906f}, {-1000.3f, 2047.9f}, {7777.7f, -8191.9f}};
    for (const double course : courses) {
        const float rotation = static_cast<float>(course);
        for (const float speed : speeds) {
            for (const PointF start : starts) {
                PointF marker = start;
                for (int tick = 0; tick < 5; ++tick) {
                    marker = MotionStep(marker, course, speed);
                }
                for (int ticks = 1; ticks <= 3; ++ticks) {
                    const PointD previous = FixAt(marker);
                    const PointD stored{Through15Digits(previous.x), Through15Digits(previous.y)};
                    for (int tick = 0; tick < ticks; ++tick) {
                        marker = MotionStep(marker, course, speed);
                    }
                    const PointD fix = FixAt(marker);
                    // A leg as long as its ticks, so the coincident fixes' shortcut never answers.
                    ASSERT_NEAR(std::hypot(fix.x - stored.x, fix.y - stored.y), ticks * double(speed), 1e-2);
                    const float track = TrackRotation(fix, stored, rotation, false);
                    const PointD end = TrackEnd(fix, stored, track);
                    ASSERT_EQ(track, rotation);
                    ASSERT_LT(std::hypot(end.x - stored.x, end.y - stored.y), 0.01)
                        << "course " << course << " speed " << speed << " ticks " << ticks << " from "
                        << start.x << "," << start.y;
                }
            }
        }
    }
}

TEST(SurveyRules, TrackOfARepeatedFixKeepsTheMarkersRotation) {
    struct Row {
        PointD fix, previous;
        float rotation;
    };
    const Row rows[] = {
        {{118.5, 402.5}, {118.5, 402.5}, 0},                         // exactly the same centre
        {{141.79369354248, 372.5}, {141.79369354248001, 372.5}, 20}, // apart by the text's rounding
        {{100, 100}, {100 + 1e-13, 100 + 2e-13}, 20},                // whose bearing would be 26.57
        {{100, 100}, {100.0004, 99.9997}, 300},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TrackRotation(row.fix, row.previous, row.rotation, true), row.rotation);
    }
}

// After a turn the track joins the two fixes, however small the sidestep and however far out the
// vessel is; the opposite direction is never mistaken for the course.
TEST(SurveyRules, TrackAfterATurnRunsToThePreviousFix) {
    struct Row {
        PointD fix, previous;
        float rotation, expected;
    };
    const Row rows[] = {
        {{148.5, 372.5}, {118.5, 402.5}, 90, 45},    // up 30, then right 30
        {{118.5, 372.5}, {118.5, 402.5}, 90, 0},     // straight down to it, whatever the marker says
        {{118.5, 402.5}, {118.5, 372.5}, 0, 180},    // ahead along the course: the back-bearing is wrong
        {{100, 100}, {100.01, 101}, 0, 359.427063f}, // a small turn
        // A sidestep of 1 across 600 units at x 30,000 (50 minutes at speed 10), and of 10 at x 10^6.
        {{30600.5, 403.5}, {30000.5, 402.5}, 90, 90.0954929f},
        {{1000600.5, 412.5}, {1000000.5, 402.5}, 90, 90.9548413f},
    };
    for (const Row& row : rows) {
        const float track = TrackRotation(row.fix, row.previous, row.rotation, true);
        const PointD end = TrackEnd(row.fix, row.previous, track);
        EXPECT_NEAR(track, row.expected, 1e-4) << row.fix.x << "," << row.fix.y;
        EXPECT_LT(std::hypot(end.x - row.previous.x, end.y - row.previous.y), 0.01)
            << row.fix.x << "," << row.fix.y;
    }
    EXPECT_FLOAT_EQ(TrackLength({148.5, 372.5}, {118.5, 402.5}), float(30 * std::sqrt(2.0)));
}

TEST(SurveyRules, LineNumberWrapsAt32Bits) {
    EXPECT_EQ(WrappingIncrement(1), 2);
    EXPECT_EQ(WrappingIncrement(-1), 0);
    EXPECT_EQ(WrappingIncrement(std::numeric_limits<std::int32_t>::max()),
              std::numeric_limits<std::int32_t>::min());
}
