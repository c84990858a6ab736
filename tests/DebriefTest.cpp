// The debrief of journals with a known geometry, worked by hand from the layout: the marker's box at
// (96, 360), 25 x 65, so the vessel's position (where a fix would go, 10 right of and below the box's
// centre) starts at (118.5, 402.5) and is always the marker's corner plus (22.5, 42.5). Courses 0, 90,
// 180 and 270 move the marker by whole units at these magnitudes, so the figures are exact. The dial
// value -c steers course c; 360 steers course 0.

#include "Debrief.h"
#include "ExerciseEngine.h"
#include "Seabed.h"
#include "SurveyJournal.h"
#include "SurveyPlan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace SurveyRules;

namespace {

// Builds a journal as the survey writes one. With a sounder, every depth comes from it as the
// exercise's engine asks for one, at the exercise's time, whatever depth the event is given here.
class Journal {
public:
    explicit Journal(DepthSource* sounder = nullptr) : m_sounder(sounder) {}

    Journal& Course(double course) {
        return Add(JournalEvent::DialTurned(true, course == 0 ? 360 : -course));
    }
    Journal& Start(double course) { return Add(JournalEvent::Switched(true, course == 0 ? 360 : -course)); }
    // With a depth, each tick keeps it, as the journal does for the ticks that lay a sounding.
    Journal& Ticks(int count, double speed = 10, int depth = JournalEvent::kNoDepth) {
        for (int i = 0; i < count; ++i) {
            Add(JournalEvent::Ticked(speed), depth);
        }
        return *this;
    }
    Journal& Fix(const char* line) { return Add(JournalEvent::FixTaken(j.AddText(line)), 5); }
    Journal& EndLine(const char* line) { return Add(JournalEvent::LineEnded(j.AddText(line))); }

    SurveyJournal j;

private:
    Journal& Add(const JournalEvent& event, int depth = JournalEvent::kNoDepth) {
        j.Add(event);
        if (m_sounder) {
            class Kept final : public DepthSource {
            public:
                explicit Kept(DepthSource& source) : m_source(source) {}
                int NextDepth(PointD at, std::int64_t ticks) override {
                    return laid = m_source.NextDepth(at, ticks);
                }
                int laid = JournalEvent::kNoDepth;

            private:
                DepthSource& m_source;
            } kept(*m_sounder);
            m_engine.Apply(event, LineText(j, event), kept);
            depth = kept.laid;
        }
        if (depth != JournalEvent::kNoDepth) {
            j.SetLastDepth(depth);
        }
        return *this;
    }

    DepthSource* m_sounder;
    ExerciseEngine m_engine{PlainTexts()};
};

PlannedLine Planned(std::int32_t number, PointD start, PointD end,
                    std::optional<std::int32_t> interval = {}) {
    PlannedLine line;
    line.number = number;
    line.start = start;
    line.end = end;
    line.interval = interval;
    return line;
}

// Three lines 50 apart from a base line down the sheet, from (100, 100) to (100, 400), numbered from 5.
PlanPattern ThreeDownTheSheet() {
    PlanPattern pattern;
    pattern.start = {100, 100};
    pattern.end = {100, 400};
    pattern.spacing = 50;
    pattern.count = 3;
    pattern.first = 5;
    return pattern;
}

} // namespace

// A run parallel to its planned line at a distance d is d off it at every position, whichever way it
// runs. Each run: a fix at the start, 10 ticks at speed 10, a fix.
TEST(Debrief, AParallelRunIsItsDistanceOffThePlannedLine) {
    struct Row {
        const char* what;
        double course;
        PointD start, end; // of the planned line 1
        double distance;
        double covered; // percent of the planned line
    };
    const double r = std::sqrt(0.5);
    const Row rows[] = {
        // The run goes from (118.5, 402.5) to (218.5, 402.5), 7.25 below the planned line, over a third
        // of it.
        {"east, plan above", 90, {118.5, 395.25}, {418.5, 395.25}, 7.25, 100.0 / 3},
        // Up the sheet to (118.5, 302.5); the planned line is 3 to its left and runs the other way, half
        // of it abreast of the run.
        {"north, plan reversed", 0, {115.5, 302.5}, {115.5, 502.5}, 3, 50},
        // Down the sheet; the planned line stands 12 away, beyond the tolerance of 10: nothing within.
        {"south, beyond tolerance", 180, {130.5, 402.5}, {130.5, 502.5}, 12, 0},
        // South-east, 100 along the diagonal to (189.21, 473.21); the planned line is 5 to its right,
        // that is towards (-r, r), and twice as long.
        {"south-east",
         135,
         {118.5 - 5 * r, 402.5 + 5 * r},
         {118.5 - 5 * r + 200 * r, 402.5 + 5 * r + 200 * r},
         5,
         50},
    };
    for (const Row& row : rows) {
        Journal b;
        b.Start(row.course).Fix("1").Ticks(10).Fix("1").EndLine("1");
        SurveyPlan plan;
        plan.lines.push_back(Planned(1, row.start, row.end));
        const std::vector<LineDebrief> lines = Debrief(b.j, PlainTexts(), {}, plan);
        ASSERT_EQ(lines.size(), 1u) << row.what;
        const LineDebrief& line = lines[0];
        ASSERT_TRUE(line.crossMean && line.crossLargest && line.withinPercent && line.coveredPercent)
            << row.what;
        EXPECT_NEAR(*line.crossMean, row.distance, 0.01) << row.what;
        EXPECT_NEAR(*line.crossLargest, row.distance, 0.01) << row.what;
        EXPECT_EQ(*line.withinPercent, row.distance <= 10 ? 100 : 0) << row.what;
        EXPECT_NEAR(*line.coveredPercent, row.covered, 0.01) << row.what;
        EXPECT_NEAR(line.length, 100, 0.01) << row.what;
        ASSERT_TRUE(line.course) << row.what;
        EXPECT_NEAR(*line.course, row.course, 0.01) << row.what;
        // Straight from fix to fix: the line is kept exactly.
        EXPECT_NEAR(*line.keepingLargest, 0, 0.01) << row.what;
    }
}

// East, north, east, south, twice over, one tick each: the positions stand 0, 0, 10, 10, 0, 0, 10, 10,
// 0 off the straight line between the fixes (the first fix and eight ticks), a mean of 40 / 9. The
// courses cancel but for the four ticks east: the mean course is 90.
TEST(Debrief, AZigZagKeepsItsLineByItsMeanDistance) {
    Journal b;
    b.Start(90).Fix("7");
    for (int i = 0; i < 2; ++i) {
        b.Course(90).Ticks(1).Course(0).Ticks(1).Course(90).Ticks(1).Course(180).Ticks(1);
    }
    b.Fix("7");
    const std::vector<LineDebrief> lines = Debrief(b.j, PlainTexts());
    ASSERT_EQ(lines.size(), 1u);
    const LineDebrief& line = lines[0];
    EXPECT_EQ(line.number, "7");
    EXPECT_EQ(line.fixes, 2);
    EXPECT_NEAR(line.length, 40, 0.01);
    ASSERT_TRUE(line.keepingMean && line.keepingLargest && line.course);
    EXPECT_NEAR(*line.keepingMean, 40.0 / 9, 0.01);
    EXPECT_NEAR(*line.keepingLargest, 10, 0.01);
    EXPECT_NEAR(*line.course, 90, 0.01);
    // The line is still open, and there is no plan.
    EXPECT_FALSE(line.crossMean);
    EXPECT_FALSE(line.spacing);
}

// Fixes after 3, 4 and 5 ticks: intervals 3, 4 and 5. Against a planned interval of 4, 3 and 5 are more
// than a tenth away; against 10, intervals of 9, 10 and 11 are within a tenth and 12 is not.
TEST(Debrief, FixIntervalsComeOutExactly) {
    struct Row {
        const char* what;
        std::vector<int> ticks;
        std::optional<std::int32_t> planned;
        double mean;
        std::int64_t least, most;
        std::optional<std::int64_t> off;
    };
    const Row rows[] = {
        {"3, 4, 5 against 4", {3, 4, 5}, 4, 4, 3, 5, 2},
        {"9 to 12 against 10", {9, 10, 11, 12}, 10, 10.5, 9, 12, 1},
        {"no planned interval", {2, 2, 5}, std::nullopt, 3, 2, 5, std::nullopt},
        {"two fixes without a tick", {0}, 1, 0, 0, 0, 1},
    };
    for (const Row& row : rows) {
        Journal b;
        b.Start(90).Fix("1");
        for (const int ticks : row.ticks) {
            b.Ticks(ticks, 1).Fix("1");
        }
        SurveyPlan plan;
        plan.lines.push_back(Planned(1, {0, 402.5}, {1000, 402.5}, row.planned));
        const std::vector<LineDebrief> lines = Debrief(b.j, PlainTexts(), {}, plan);
        ASSERT_EQ(lines.size(), 1u) << row.what;
        EXPECT_EQ(lines[0].fixes, static_cast<int>(row.ticks.size() + 1)) << row.what;
        EXPECT_EQ(lines[0].intervalMean, row.mean) << row.what;
        EXPECT_EQ(lines[0].intervalLeast, row.least) << row.what;
        EXPECT_EQ(lines[0].intervalMost, row.most) << row.what;
        EXPECT_EQ(lines[0].offInterval, row.off) << row.what;
    }

    // One fix: no interval at all, and no course without a tick on the line.
    Journal one;
    one.Start(90).Fix("1").Ticks(5).EndLine("1");
    const std::vector<LineDebrief> lines = Debrief(one.j, PlainTexts());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].intervalMean);
    EXPECT_FALSE(lines[0].intervalLeast);
    EXPECT_FALSE(lines[0].course);
    EXPECT_FALSE(lines[0].keepingMean);
    EXPECT_EQ(lines[0].length, 0);
}

// Line 1 runs east from (118.5, 402.5) to (318.5, 402.5) and ends. The vessel goes 50 south and then
// east to x = 418.5, where line 2 runs back west to x = 218.5: the half from 318.5 to 218.5 lies
// abreast of line 1, 50 away. Line 3 is run 50 further south but only east of x = 418.5, where line 2
// does not reach: no spacing. Soundings come every third tick from the exercise's first fix, and only
// while a line has a fix: line 1 gets those of ticks 3 to 18, line 2 those of checks 21 to 39, line 3
// the one of check 42.
TEST(Debrief, SpacingIsTakenWhereTheLinesLieAbreast) {
    Journal b;
    b.Start(90).Fix("1").Ticks(20).Fix("1").EndLine("1");
    b.Course(180).Ticks(5).Course(90).Ticks(10).Fix("2").Course(270).Ticks(20).Fix("2").EndLine("2");
    b.Course(180).Ticks(5).Course(90).Ticks(20).Fix("3").Ticks(3).Fix("3");
    SurveyPlan plan;
    plan.lines.push_back(Planned(1, {118.5, 402.5}, {318.5, 402.5}));
    const std::vector<LineDebrief> lines = Debrief(b.j, PlainTexts(), {}, plan);
    ASSERT_EQ(lines.size(), 3u);

    EXPECT_EQ(lines[0].number, "1");
    EXPECT_FALSE(lines[0].spacing);
    EXPECT_EQ(lines[0].soundings, 6);
    EXPECT_NEAR(*lines[0].course, 90, 0.01);

    EXPECT_EQ(lines[1].number, "2");
    ASSERT_TRUE(lines[1].spacing);
    EXPECT_NEAR(*lines[1].spacing, 50, 0.01);
    EXPECT_NEAR(*lines[1].course, 270, 0.01);
    EXPECT_EQ(lines[1].soundings, 7);

    EXPECT_EQ(lines[2].number, "3");
    EXPECT_FALSE(lines[2].spacing);
    EXPECT_EQ(lines[2].soundings, 1);

    // The plan has line 1 only: the others get no figure against it, and their cells stay empty.
    EXPECT_NEAR(*lines[0].crossMean, 0, 0.01);
    EXPECT_EQ(*lines[0].coveredPercent, 100);
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(lines[i].crossMean) << i;
        EXPECT_FALSE(lines[i].crossLargest) << i;
        EXPECT_FALSE(lines[i].withinPercent) << i;
        EXPECT_FALSE(lines[i].coveredPercent) << i;
    }
    // One number a cell, the plan's tolerance and interval stated beside the figures against it, a
    // pass only where there is a planned line, and the totals over every line.
    const DebriefTable table = MakeDebriefTable(lines, true);
    ASSERT_EQ(table.columns.size(), 19u);
    EXPECT_EQ(table.columns[0], "Галс");
    EXPECT_EQ(table.columns[9], "Межгалсовое расстояние, м");
    const std::vector<std::vector<std::string>> rows = {
        {"1", "2", "200.00", "90.0", "20.0", "20", "20", "0.00", "0.00", "", "6", "10.00", "", "0.00", "0.00",
         "100.0", "100.0", "", "да"},
        {"2", "2", "200.00", "270.0", "20.0", "20", "20", "0.00", "0.00", "50.00", "7", "", "", "", "", "",
         "", "", ""},
        {"3", "2", "30.00", "90.0", "3.0", "3", "3", "0.00", "0.00", "", "1", "", "", "", "", "", "", "", ""},
    };
    EXPECT_EQ(table.rows, rows);
    const std::vector<std::string> totals = {"Итого", "6", "430.00", "", "", "", "", "",  "",      "",
                                             "14",    "",  "",       "", "", "", "", "0", "1 из 1"};
    EXPECT_EQ(table.totals, totals);
    const DebriefTable plain = MakeDebriefTable(lines, false, 2.5);
    ASSERT_EQ(plain.columns.size(), 11u);
    EXPECT_EQ(plain.rows[1].size(), 11u);
    // Lengths in metres at 2.5 m a chart unit; the course and the times keep theirs.
    EXPECT_EQ(plain.rows[1][2], "500.00");
    EXPECT_EQ(plain.rows[1][3], "270.0");
    EXPECT_EQ(plain.rows[1][4], "20.0");
    EXPECT_EQ(plain.rows[1][9], "125.00");
    EXPECT_EQ(plain.totals[2], "1075.00");
}

// A line passes on the plan's share of positions within tolerance, and fails on any interval off plan.
TEST(Debrief, ALinePassesOnThePlansShareAndIntervals) {
    struct Row {
        const char* what;
        double passWithin;
        std::optional<std::int32_t> interval;
        bool passed;
    };
    // Line 1 runs due east along y = 402.5 from x = 118.5 with a fix at ticks 0, 4 and 8; the planned
    // line lies 12 to the south at its start, so with a tolerance of 10 the positions of the first
    // ticks are outside it.
    for (const Row& row :
         {Row{"all within needed, some out", 100, std::nullopt, false},
          Row{"half needed", 50, std::nullopt, true}, Row{"half needed, intervals as planned", 50, 4, true},
          Row{"half needed, intervals off plan", 50, 6, false}}) {
        Journal b;
        b.Start(90).Fix("1").Ticks(4).Fix("1").Ticks(4).Fix("1");
        SurveyPlan plan;
        plan.passWithin = row.passWithin;
        plan.lines.push_back(Planned(1, {118.5, 414.5}, {318.5, 394.5}, row.interval));
        const std::vector<LineDebrief> lines = Debrief(b.j, PlainTexts(), {}, plan);
        ASSERT_EQ(lines.size(), 1u) << row.what;
        ASSERT_TRUE(lines[0].withinPercent) << row.what;
        EXPECT_GT(*lines[0].withinPercent, 50) << row.what;
        EXPECT_LT(*lines[0].withinPercent, 100) << row.what;
        EXPECT_EQ(lines[0].passed, row.passed) << row.what;
        EXPECT_EQ(MakeDebriefTable(lines, true).rows[0].back(), row.passed ? "да" : "нет") << row.what;
    }
}

// A line field that is no number never matches a planned line.
TEST(Debrief, ALineThatIsNoNumberHasNoPlannedLine) {
    Journal b;
    b.Start(90).Fix("abc").Ticks(3).Fix("abc");
    SurveyPlan plan;
    plan.lines.push_back(Planned(1, {0, 402.5}, {1000, 402.5}, 3));
    const std::vector<LineDebrief> lines = Debrief(b.j, PlainTexts(), {}, plan);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(lines[0].crossMean);
    EXPECT_FALSE(lines[0].offInterval);
    EXPECT_EQ(MakeDebriefTable(lines, true).rows[0][13], "");
    EXPECT_EQ(MakeDebriefTable(lines, true).rows[0][18], "");
}

// The planned line from (0, 0) to (100, 0), tolerance 10: the stretches between consecutive positions
// both within 10 of it count, clipped to its ends, and a stretch run twice counts once.
TEST(Debrief, CoverageIsTheUnionOfTheStretchesWithinTolerance) {
    struct Row {
        const char* what;
        std::vector<PointD> positions;
        double percent;
    };
    const Row rows[] = {
        {"in, out, in again",
         {{-20, 0}, {10, 0}, {30, 0}, {40, 50}, {60, 0}, {80, 0}, {90, 5}, {150, 0}},
         70},
        {"back over a stretch already run",
         {{-20, 0},
          {10, 0},
          {30, 0},
          {40, 50},
          {60, 0},
          {80, 0},
          {90, 5},
          {150, 0},
          {150, 30},
          {50, 0},
          {20, 0}},
         90},
        {"one position", {{50, 0}}, 0},
        {"beyond the tolerance alongside", {{0, 11}, {100, 11}}, 0},
        {"exactly at the tolerance", {{0, -10}, {100, 10}}, 100},
    };
    PlannedLine planned = Planned(1, {0, 0}, {100, 0});
    for (const Row& row : rows) {
        EXPECT_NEAR(Coverage(row.positions, planned), row.percent, 1e-9) << row.what;
    }
}

// Base line down the sheet: facing down the chart its right hand points to smaller x.
TEST(Debrief, ThePatternLaysParallelsToOneSide) {
    PlanPattern pattern = ThreeDownTheSheet();
    pattern.tolerance = 4;
    pattern.interval = 6;
    const double rightX[] = {100, 50, 0};
    const double leftX[] = {100, 150, 200};
    for (const PlanSide side : {PlanSide::Right, PlanSide::Left}) {
        pattern.side = side;
        const SurveyPlan plan = GeneratePlan(pattern);
        ASSERT_EQ(plan.lines.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const double x = side == PlanSide::Right ? rightX[i] : leftX[i];
            EXPECT_EQ(plan.lines[i].number, static_cast<std::int32_t>(5 + i));
            EXPECT_NEAR(plan.lines[i].start.x, x, 1e-9);
            EXPECT_NEAR(plan.lines[i].end.x, x, 1e-9);
            EXPECT_EQ(plan.lines[i].start.y, 100);
            EXPECT_EQ(plan.lines[i].end.y, 400);
            EXPECT_EQ(plan.lines[i].tolerance, 4);
            EXPECT_EQ(plan.lines[i].interval, 6);
        }
    }
    pattern.end = pattern.start;
    EXPECT_TRUE(GeneratePlan(pattern).lines.empty());
}

// Parallels at x = 100, 50 and 0 down the sheet; cross lines reach half a spacing beyond the outer
// ones, centred on the pattern, numbered on after the parallels.
TEST(Debrief, CrossLinesRunAcrossThePatternCentred) {
    PlanPattern pattern = ThreeDownTheSheet();
    pattern.side = PlanSide::Right;
    struct Row {
        const char* what;
        std::int32_t count;
        double angle;
        double spacing;
        std::vector<std::pair<PointD, PointD>> lines;
    };
    const Row rows[] = {
        {"square across", 2, 90, 100, {{{125, 200}, {-25, 200}}, {{125, 300}, {-25, 300}}}},
        // Its middle, (50, 250), is the pattern's.
        {"at 45 degrees", 1, 45, 100, {{{125, 175}, {-25, 325}}}},
        {"none asked", 0, 90, 100, {}},
        {"along the lines", 2, 0, 100, {}},
        {"back along them", 2, 180, 100, {}},
    };
    for (const Row& row : rows) {
        pattern.crossCount = row.count;
        pattern.crossAngle = row.angle;
        pattern.crossSpacing = row.spacing;
        const SurveyPlan plan = GeneratePlan(pattern);
        ASSERT_EQ(plan.lines.size(), 3 + row.lines.size()) << row.what;
        for (std::size_t k = 0; k < row.lines.size(); ++k) {
            const PlannedLine& line = plan.lines[3 + k];
            EXPECT_EQ(line.number, static_cast<std::int32_t>(8 + k)) << row.what;
            EXPECT_NEAR(line.start.x, row.lines[k].first.x, 1e-9) << row.what;
            EXPECT_NEAR(line.start.y, row.lines[k].first.y, 1e-9) << row.what;
            EXPECT_NEAR(line.end.x, row.lines[k].second.x, 1e-9) << row.what;
            EXPECT_NEAR(line.end.y, row.lines[k].second.y, 1e-9) << row.what;
        }
    }
    pattern.crossCount = 2;
    pattern.crossAngle = 90;
    pattern.spacing = 0;
    EXPECT_EQ(GeneratePlan(pattern).lines.size(), 3u) << "parallels on top of each other have no width";
}

// Line 1 runs 300 east sounding 5 m; the vessel comes round to run line 2 south across its middle
// sounding 6 m. Their crossing differs by 1 m: outside Order 1a's TVU at 5.5 m, within Order 2's.
TEST(Debrief, LinesThatCrossAreHeldToS44ByTheirSoundings) {
    Journal b;
    b.Start(90).Fix("1").Ticks(30, 10, 5).Fix("1").EndLine("1");
    b.Course(0).Ticks(15).Course(270).Ticks(15).Course(180);
    b.Fix("2").Ticks(30, 10, 6).Fix("2").EndLine("2");
    Debriefer debrief(PlainTexts());
    debrief.KeepSoundings(true);
    debrief.Follow(b.j);
    struct Row {
        S44Order order;
        double allowed;
        bool within;
    };
    const Row rows[] = {
        {S44Order::Order1a, std::sqrt(0.25 + 0.013 * 5.5 * 0.013 * 5.5), false},
        {S44Order::Order2, std::sqrt(1 + 0.023 * 5.5 * 0.023 * 5.5), true},
    };
    for (const Row& row : rows) {
        const CrossingReport report = debrief.Crossings(1, 30, row.order);
        ASSERT_EQ(report.crossings.size(), 1u);
        const Crossing& c = report.crossings[0];
        EXPECT_EQ(c.lineA, 0);
        EXPECT_EQ(c.lineB, 1);
        EXPECT_EQ(c.depthA, 5);
        EXPECT_EQ(c.depthB, 6);
        EXPECT_EQ(c.difference, 1);
        EXPECT_NEAR(c.allowed, row.allowed, 1e-12);
        EXPECT_EQ(c.within, row.within);
        EXPECT_EQ(report.passed, row.within);
        EXPECT_EQ(report.shareWithin, row.within ? 100 : 0);
    }
    // Two metres a chart unit: the same soundings, twice as far apart on the ground.
    const Crossing inUnits = debrief.Crossings(1, 30, S44Order::Order2).crossings.at(0);
    const Crossing inMetres = debrief.Crossings(2, 60, S44Order::Order2).crossings.at(0);
    EXPECT_NEAR(inMetres.at.x, 2 * inUnits.at.x, 1e-9);
    EXPECT_NEAR(inMetres.at.y, 2 * inUnits.at.y, 1e-9);

    // As the debrief says it, the lines named by their numbers.
    const std::vector<std::string> notes = SurveyCheckNotes(debrief.Crossings(1, 30, S44Order::Order1a),
                                                            debrief.Lines(), S44Order::Order1a, 30, 62.5);
    const std::vector<std::string> said = {
        "Площадь плана пройдена на 62.5 %: столько её мест лежит не дальше половины межгалсового расстояния "
        "от пути судна.",
        "Пересечения галсов (IHO S-44, порядок 1a): 1, в допуске 0 (0.0 %) — не выполнено.",
        "Галсы 1 и 2: глубины 5 и 6 м, разность 1.00 м, допуск 0.51 м — вне допуска.",
    };
    EXPECT_EQ(notes, said);
    EXPECT_EQ(SurveyCheckNotes({}, debrief.Lines(), S44Order::Special, 12.5, std::nullopt),
              std::vector<std::string>{"Пересечения галсов (IHO S-44, специальный порядок): ни одной пары "
                                       "промеров разных галсов ближе 12.5 м, сравнивать глубины не с чем."});

    Debriefer unasked(PlainTexts());
    unasked.Follow(b.j);
    EXPECT_TRUE(unasked.Crossings(1, 30, S44Order::Order2).crossings.empty());
}

// The same two lines sounded on a flat bed 5 m deep, line 1 in the first 30 s at a tide of 0 and line 2
// from the 60th second, after the tide has risen 1 m between seconds 36 and 54: they read 5 and 6 m,
// the tide's metre apart, outside Order 1a. Reduced by the tide, both read 5 m and the crossing passes.
TEST(Debrief, SoundingsReducedByTheTideCompareTheBed) {
    SeabedParameters flat;
    flat.baseDepth = 5;
    Tide tide;
    tide.curve = {{0, 0}, {0.01, 0}, {0.015, 1}};
    SeabedDepth sounder(Seabed(flat), ExerciseStart().sheet, tide);
    Journal b(&sounder);
    b.Start(90).Fix("1").Ticks(30).Fix("1").EndLine("1");
    b.Course(0).Ticks(15).Course(270).Ticks(15).Course(180);
    b.Fix("2").Ticks(30).Fix("2").EndLine("2");
    Debriefer debrief(PlainTexts());
    debrief.KeepSoundings(true);
    debrief.Follow(b.j);
    EXPECT_FALSE(debrief.TideApplied());
    const Crossing observed = debrief.Crossings(1, 30, S44Order::Order1a).crossings.at(0);
    EXPECT_EQ(observed.depthA, 5);
    EXPECT_EQ(observed.depthB, 6);
    EXPECT_FALSE(observed.within);

    debrief.ReduceBy(tide);
    const CrossingReport reduced = debrief.Crossings(1, 30, S44Order::Order1a);
    ASSERT_EQ(reduced.crossings.size(), 1u);
    EXPECT_EQ(reduced.crossings[0].depthA, 5);
    EXPECT_EQ(reduced.crossings[0].depthB, 5);
    EXPECT_EQ(reduced.crossings[0].difference, 0);
    EXPECT_TRUE(reduced.passed);
    const std::optional<TideReduction> applied = debrief.TideApplied();
    ASSERT_TRUE(applied);
    EXPECT_EQ(applied->lowest, 0);
    EXPECT_EQ(applied->highest, 1);
    EXPECT_EQ(applied->correctionLeast, -1);
    EXPECT_EQ(applied->correctionMost, 0);
    const std::vector<std::string> notes =
        SurveyCheckNotes(reduced, debrief.Lines(), S44Order::Order1a, 30, std::nullopt, applied);
    const std::vector<std::string> said = {
        "Глубины приведены к нулю глубин по приливу: уровень за упражнение от 0.00 до 1.00 м, поправки "
        "промеров от -1.00 до 0.00 м.",
        "Пересечения галсов (IHO S-44, порядок 1a): 1, в допуске 1 (100.0 %) — выполнено.",
        "Галсы 1 и 2: глубины 5 и 5 м, разность 0.00 м, допуск 0.50 м — в допуске.", // √(0.25 + 0.065²),
    };
    EXPECT_EQ(notes, said);
}

// Two parallels 50 apart, each 100 long: the area is two 100 x 50 strips with round ends, 25 either
// side of a line, 2 (5000 + 625 pi) in all. Worked to the grid's twentieth of the spacing.
TEST(Debrief, AreaCoverageIsTheShareOfThePlannedStripsSwept) {
    SurveyPlan plan;
    plan.lines = {Planned(1, {0, 0}, {100, 0}), Planned(2, {0, 50}, {100, 50})};
    ASSERT_EQ(PlanSpacing(plan), 50);
    const double pi = 3.14159265358979323846;
    const double area = 2 * (5000 + 625 * pi);
    struct Row {
        const char* what;
        std::vector<std::vector<PointD>> tracks;
        double percent;
    };
    const Row rows[] = {
        {"along line 1", {{{0, 0}, {50, 0}, {100, 0}}}, 50},
        {"half of line 1", {{{0, 0}, {25, 0}, {50, 0}}}, 100 * (2500 + 625 * pi) / area},
        {"both lines", {{{0, 0}, {100, 0}}, {{100, 50}, {0, 50}}}, 100},
        // Half of each strip, and where its round ends overlap theirs: four half lenses of two circles
        // of radius 25 whose centres are 25 apart.
        {"between them", {{{0, 25}, {100, 25}}}, 100 * (5000 + 625 * (4 * pi / 3 - std::sqrt(3.0))) / area},
        {"far away", {{{0, 500}, {100, 500}}}, 0},
        {"none", {}, 0},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(AreaCoverage(row.tracks, plan, 50), row.percent, 0.5) << row.what;
    }
    plan.lines.pop_back();
    EXPECT_FALSE(PlanSpacing(plan)) << "one line has no spacing";
}

// Followed piece by piece, with the plan set on the way, the debrief is that of the journal so far.
TEST(Debrief, FollowingAGrowingJournalGivesTheWholeDebrief) {
    Journal b;
    b.Start(90).Fix("1").Ticks(7).Fix("1").Ticks(4).Fix("1").EndLine("1");
    b.Course(180).Ticks(5).Course(270).Fix("2").Ticks(9).Fix("2").EndLine("2").Fix("3");
    SurveyPlan plan;
    plan.lines.push_back(Planned(1, {100, 400}, {300, 405}, 5));
    plan.lines.push_back(Planned(2, {300, 460}, {0, 440}, 9));
    // Line 1 has ended by event 20, and line 2 is under way.
    const std::size_t planned = 20;
    Debriefer debriefer(PlainTexts());
    SurveyJournal grown;
    for (std::size_t i = 0; i < b.j.Size(); ++i) {
        // The texts go in as the survey keeps them.
        const JournalEvent& event = b.j[i];
        JournalEvent copy = event;
        if (event.kind == JournalKind::Fix || event.kind == JournalKind::EndLine) {
            copy.payload[0] = static_cast<std::uint32_t>(grown.AddText(b.j.Text(event.Text())));
        }
        grown.Add(copy);
        if (event.depth != JournalEvent::kNoDepth) {
            grown.SetLastDepth(event.depth);
        }
        if (i == planned) {
            debriefer.SetPlan(plan);
        }
        debriefer.Follow(grown);
        EXPECT_EQ(debriefer.Lines(), Debrief(grown, PlainTexts(), {}, i >= planned ? plan : SurveyPlan{}))
            << i;
    }
    EXPECT_EQ(debriefer.Lines().size(), 3u);
}

// The mean course goes round the compass: ticks at 350 and at 10 average to north, not to 180. A
// course that rounds to 360 in the table shows as 0, as the readout never shows 360.
TEST(Debrief, TheMeanCourseIsCircular) {
    Journal b;
    b.Start(350).Fix("1");
    for (int i = 0; i < 4; ++i) {
        b.Course(350).Ticks(1).Course(10).Ticks(1);
    }
    b.Fix("1");
    std::vector<LineDebrief> lines = Debrief(b.j, PlainTexts());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(lines[0].course);
    EXPECT_NEAR(std::remainder(*lines[0].course, 360), 0, 1e-9);
    EXPECT_EQ(MakeDebriefTable(lines, false).rows[0][3], "0.0");

    Journal c;
    c.Start(359.97).Fix("1").Ticks(3).Fix("1");
    lines = Debrief(c.j, PlainTexts());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(*lines[0].course, 359.97, 1e-9);
    EXPECT_EQ(MakeDebriefTable(lines, false).rows[0][3], "0.0");
}
