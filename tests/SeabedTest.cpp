// The sea bed to sound and the crossing check against IHO S-44, against hand-worked values.

#include "Seabed.h"
#include "Crossings.h"
#include "ExerciseEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace SurveyRules;

TEST(Seabed, AShoalAndAChannelAsWorkedByHand) {
    SeabedParameters p;
    p.baseDepth = 6;
    p.shoals.push_back({{0, 0}, 10, 2});
    p.channelThrough = {100, 0};
    p.channelCourse = 0; // running up and down the chart
    p.channelDepth = 3;
    p.channelWidth = 10;
    const Seabed bed(p);
    EXPECT_NEAR(bed.Depth({0, 0}), 4, 1e-9);                      // the shoal's top
    EXPECT_NEAR(bed.Depth({10, 0}), 6 - 2 / std::exp(1.0), 1e-9); // a radius off it
    EXPECT_NEAR(bed.Depth({100, 50}), 9, 1e-9);                   // on the channel's axis
    EXPECT_NEAR(bed.Depth({110, 0}), 6 + 3 / std::exp(1.0), 1e-9);
    p.baseDepth = 20; // the surface keeps to what the tracing's one digit shows
    EXPECT_EQ(Seabed(p).Depth({500, 500}), Seabed::kDeepest);
}

TEST(Seabed, ASeedGivesTheSameSmoothBedEveryTime) {
    const Seabed a(SeabedParameters::FromSeed(42));
    const Seabed b(SeabedParameters::FromSeed(42));
    const Seabed other(SeabedParameters::FromSeed(43));
    int differs = 0;
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 50; ++j) {
            const PointD at{100 + i * 10.4, 100 + j * 10.2};
            const double depth = a.Depth(at);
            ASSERT_EQ(depth, b.Depth(at));
            differs += depth != other.Depth(at) ? 1 : 0;
            ASSERT_GE(depth, Seabed::kShallowest);
            ASSERT_LE(depth, Seabed::kDeepest);
            // A unit apart, a few centimetres at most: no cliffs for crossing lines to disagree on.
            ASSERT_LT(std::fabs(depth - a.Depth({at.x + 1, at.y})), 0.2);
            ASSERT_LT(std::fabs(depth - a.Depth({at.x, at.y + 1})), 0.2);
        }
    }
    EXPECT_GT(differs, 2000);
}

TEST(S44, TotalVerticalUncertaintyOfEachOrder) {
    struct Case {
        S44Order order;
        double depth;
        double tvu;
    };
    const Case cases[] = {
        {S44Order::Exclusive, 10, std::sqrt(0.0225 + 0.075 * 0.075)},
        {S44Order::Special, 20, std::sqrt(0.0625 + 0.0225)},
        {S44Order::Order1a, 10, std::sqrt(0.25 + 0.0169)},
        {S44Order::Order1b, 0, 0.5},
        {S44Order::Order2, 100, std::sqrt(1 + 5.29)},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(S44Tvu(c.order, c.depth), c.tvu, 1e-12) << int(c.order);
    }
}

// Line 1 runs east along y = 0 and line 2 north along x = 50 over a bed sloping 1 cm a metre east;
// line 2's soundings read 0.3 m deep. They meet at (50, 0), 5.5 m and 5.8 m.
TEST(S44, CrossingLinesAreHeldToTheOrder) {
    SeabedParameters p;
    p.baseDepth = 5;
    p.slopeX = 0.01;
    const Seabed bed(p);
    std::vector<CrossSounding> soundings;
    for (int x = 0; x <= 100; x += 10) {
        soundings.push_back({1, {double(x), 0}, bed.Depth({double(x), 0})});
    }
    for (int y = -40; y <= 40; y += 10) {
        soundings.push_back({2, {50, double(y)}, bed.Depth({50, double(y)}) + 0.3});
    }
    const CrossingReport loose = CompareCrossings(soundings, 5, S44Order::Order1a);
    ASSERT_EQ(loose.crossings.size(), 1U);
    const Crossing& c = loose.crossings[0];
    EXPECT_EQ(c.lineA, 1);
    EXPECT_EQ(c.lineB, 2);
    EXPECT_NEAR(c.at.x, 50, 1e-12);
    EXPECT_NEAR(c.at.y, 0, 1e-12);
    EXPECT_NEAR(c.depthA, 5.5, 1e-12);
    EXPECT_NEAR(c.depthB, 5.8, 1e-12);
    EXPECT_NEAR(c.difference, 0.3, 1e-12);
    EXPECT_NEAR(c.allowed, std::sqrt(0.25 + std::pow(0.013 * 5.65, 2)), 1e-12); // 0.505 m
    EXPECT_TRUE(loose.passed);
    EXPECT_EQ(loose.shareWithin, 100);

    const CrossingReport strict = CompareCrossings(soundings, 5, S44Order::Special); // 0.254 m
    ASSERT_EQ(strict.crossings.size(), 1U);
    EXPECT_FALSE(strict.crossings[0].within);
    EXPECT_FALSE(strict.passed);
    EXPECT_EQ(strict.shareWithin, 0);

    // Lines that never come within the radius of each other have no crossing to judge.
    for (CrossSounding& s : soundings) {
        if (s.line == 2) {
            s.at.y += 100;
        }
    }
    const CrossingReport apart = CompareCrossings(soundings, 5, S44Order::Order2);
    EXPECT_TRUE(apart.crossings.empty());
    EXPECT_FALSE(apart.passed);
}

// Run through the exercise's engine: every depth laid is the bed's under its place on the chart, in
// whole metres.
TEST(Seabed, SoundingsReadTheBedUnderThem) {
    SeabedParameters p;
    p.baseDepth = 3;
    p.slopeX = 0.01; // 1 m deeper every 100 units east
    const ExerciseStart start;
    SeabedDepth depths(Seabed(p), start.sheet);
    ExerciseEngine engine(PlainTexts(), start);
    engine.Apply(JournalEvent::Switched(true, -90), {}, depths); // east
    engine.Apply(JournalEvent::FixTaken(0), "1", depths);
    for (int tick = 0; tick < 40; ++tick) {
        engine.Apply(JournalEvent::Ticked(10), {}, depths);
    }
    const std::vector<ModelItem>& tracing = engine.Model().tracing;
    ASSERT_GE(tracing.size(), 8U);
    for (const ModelItem& depth : tracing) {
        const double chartX = double(depth.position.x) + start.sheet.x;
        EXPECT_EQ(depth.text, std::to_string(std::lround(3 + 0.01 * chartX))) << chartX;
    }
    EXPECT_NE(tracing.front().text, tracing.back().text); // 400 units east: 4 m deeper
}

// A grid placed on the ground: a sounding reads the cell it stands in, the edge's cell beyond the grid,
// 0 on a cell without data; a stated error moves the depths, the same seed the same way.
TEST(SeabedGrid, SoundingsReadTheCellUnderThem) {
    auto grid = std::make_shared<SeabedGrid>();
    grid->columns = 3;
    grid->rows = 2;
    grid->west = 1000;
    grid->north = 2000;
    grid->cellWidth = 10;
    grid->cellHeight = 20;
    grid->depths = {1, 2, 3, 4, std::nanf(""), 6};
    GroundFrame ground = GroundFrame::Local(2); // two metres a chart unit, north 2000 at y = 0
    ground.eastOrigin = 1000;
    ground.northOrigin = 2000;
    const PointF sheet{0, 0};
    struct Case {
        PointD at; // chart units
        int depth;
    };
    const Case cases[] = {
        {{0.5, 0.5}, 1}, {{4.9, 9.9}, 1}, {{5, 0}, 2},     {{14.9, 5}, 3},  {{0.1, 10}, 4},
        {{7, 15}, 0},    {{12, 19.9}, 6}, {{-50, -50}, 1}, {{500, 500}, 6}, {{500, 0}, 3},
    };
    for (const Case& c : cases) {
        GridDepth depths(grid, ground, sheet, 0, 1);
        EXPECT_EQ(depths.NextDepth(c.at, 0), c.depth) << c.at.x << ", " << c.at.y;
    }
    GridDepth a(grid, ground, sheet, 2, 7);
    GridDepth b(grid, ground, sheet, 2, 7);
    int moved = 0;
    for (int i = 0; i < 200; ++i) {
        const int depth = a.NextDepth({14, 5}, i);
        EXPECT_EQ(depth, b.NextDepth({14, 5}, i));
        moved += depth != 3 ? 1 : 0;
    }
    EXPECT_GT(moved, 50); // a 2 m error moves most off the whole metre

    // A source made again after 200 soundings, as an opened exercise makes it, goes on as the first.
    GridDepth again(grid, ground, sheet, 2, 7, 200);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(again.NextDepth({14, 5}, i), a.NextDepth({14, 5}, i)) << i;
    }
}

// A mean level of 0.5 m and a wave of 2 m every 12 h, high 90° after hour 0, from hour 1: the height
// is 0.5 + 2 sin(30° h). Another of 1 m every 6 h, high at hour 0, adds cos(60° h). A curve rises from
// 0.2 m at hour 1 to 1.2 m at hour 2, falls to 0.2 m at hour 4, and holds beyond its ends; from hour 0.5.
TEST(Tide, HeightsAtTheExercisesTimes) {
    Tide wave;
    wave.meanLevel = 0.5;
    wave.constituents = {{2, 12, 90}};
    wave.startHours = 1;
    Tide twoWaves = wave;
    twoWaves.constituents.push_back({1, 6, 0});
    Tide curve;
    curve.curve = {{1, 0.2}, {2, 1.2}, {4, 0.2}};
    curve.startHours = 0.5;
    struct Case {
        const Tide* tide;
        std::int64_t ticks;
        double height;
    };
    const Case cases[] = {
        {&wave, 0, 1.5},                         // hour 1: sin 30° = 0.5
        {&wave, 7200, 2.5},                      // hour 3: high water
        {&wave, 10800, 0.5 + std::sqrt(3.0)},    // hour 4
        {&wave, 7 * 3600, 0.5 - std::sqrt(3.0)}, // hour 8
        {&twoWaves, 7200, 1.5},                  // hour 3: the second wave's low water
        {&twoWaves, 0, 1.5 + 0.5},               // hour 1: cos 60°
        {&curve, 0, 0.2},                        // before its first point
        {&curve, 1800, 0.2},                     // on it
        {&curve, 3600, 0.7},                     // halfway up
        {&curve, 5400, 1.2},
        {&curve, 9000, 0.7},  // halfway down
        {&curve, 36000, 0.2}, // after its last point
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.tide->Height(c.ticks), c.height, 1e-12) << c.ticks;
    }
    // Over hours 1 to 5 the wave rises from 1.5 m to high water and falls back to 1.5 m.
    const auto [low, high] = wave.Range(4 * 3600);
    EXPECT_NEAR(low, 1.5, 1e-12);
    EXPECT_NEAR(high, 2.5, 1e-12);
    const auto [curveLow, curveHigh] = curve.Range(9000);
    EXPECT_NEAR(curveLow, 0.2, 1e-12);
    EXPECT_NEAR(curveHigh, 1.2, 1e-12);
}

// With a tide rising 0.1 m a second for 36 s, then standing at 3.6 m, a sounding reads the bed's depth
// plus the tide at the very tick it is laid, to the whole metre, and never more than the tracing's 9.
TEST(Seabed, ATideLiftsTheWaterAtEachSoundingsTime) {
    SeabedParameters p;
    p.baseDepth = 3;
    p.slopeX = 0.01;
    Tide tide;
    tide.curve = {{0, 0}, {0.01, 3.6}};
    const ExerciseStart start;
    class Timed final : public DepthSource {
    public:
        explicit Timed(DepthSource& source) : m_source(source) {}
        int NextDepth(PointD at, std::int64_t ticks) override {
            times.push_back(ticks);
            return m_source.NextDepth(at, ticks);
        }
        std::vector<std::int64_t> times;

    private:
        DepthSource& m_source;
    };
    SeabedDepth bed(Seabed(p), start.sheet, tide);
    Timed depths(bed);
    ExerciseEngine engine(PlainTexts(), start);
    engine.Apply(JournalEvent::Switched(true, -90), {}, depths);
    engine.Apply(JournalEvent::FixTaken(0), "1", depths);
    for (int tick = 0; tick < 60; ++tick) {
        const std::size_t laid = engine.Model().tracing.size();
        engine.Apply(JournalEvent::Ticked(10), {}, depths);
        if (engine.Model().tracing.size() > laid) {
            EXPECT_EQ(depths.times.back(), engine.Model().ticks); // the tick that laid it
        }
    }
    const std::vector<ModelItem>& tracing = engine.Model().tracing;
    ASSERT_EQ(tracing.size(), depths.times.size());
    ASSERT_GE(tracing.size(), 15U);
    EXPECT_EQ(depths.times.front(), 0); // the fix's, before the first tick
    int clamped = 0;
    for (std::size_t i = 0; i < tracing.size(); ++i) {
        const double chartX = double(tracing[i].position.x) + start.sheet.x;
        const double bedDepth = std::min(3 + 0.01 * chartX, Seabed::kDeepest);
        const double water = bedDepth + 0.1 * double(std::min<std::int64_t>(depths.times[i], 36));
        clamped += water > 9.5 ? 1 : 0;
        EXPECT_EQ(tracing[i].text, std::to_string(std::min(std::lround(water), 9L))) << i;
    }
    EXPECT_GT(clamped, 0);
}
