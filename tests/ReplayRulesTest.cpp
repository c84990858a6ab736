// Journals replayed through the survey's arithmetic alone; this target links no Qt. The expected
// values are worked out by hand from the layout: the marker's box at (96, 360), 25 x 65, the sheet at
// (100, 100), fix marks 20 across.

#include "ExerciseEngine.h"
#include "ExerciseModel.h"
#include "SurveyJournal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace SurveyRules;

namespace {

// Builds a journal as the survey writes one.
class Journal {
public:
    Journal& Switch(bool on, double dial) { return Add(JournalEvent::Switched(on, dial)); }
    Journal& Dial(bool on, double dial) { return Add(JournalEvent::DialTurned(on, dial)); }
    Journal& Tick(double speed, int depth = JournalEvent::kNoDepth) {
        return Add(JournalEvent::Ticked(speed), depth);
    }
    // line is what the line field shows at the fix.
    Journal& Fix(int depth, const char* line) { return Add(JournalEvent::FixTaken(j.AddText(line)), depth); }
    Journal& EndLine(const char* line) { return Add(JournalEvent::LineEnded(j.AddText(line))); }

    SurveyJournal j;

private:
    Journal& Add(const JournalEvent& event, int depth = JournalEvent::kNoDepth) {
        j.Add(event);
        if (depth != JournalEvent::kNoDepth) {
            j.SetLastDepth(depth);
        }
        return *this;
    }
};

ModelItem Label(float x, float y, const char* text) {
    return {ModelItem::Kind::Label, {x, y}, 0, 0, 0, text};
}
ModelItem Mark(float x, float y) {
    return {ModelItem::Kind::Mark, {x, y}, 20, 20, 0, {}};
}
ModelItem Track(float x, float y, float length, float rotation) {
    return {ModelItem::Kind::Track, {x, y}, 1, length, rotation, {}};
}

// Course 90 at speed 10: fix 1 at the start, three ticks east (the third lays a depth), fix 2, the end
// of line 1, an end of line with a text that is no number, and the first fix of that line.
Journal TwoLines() {
    Journal b;
    b.Switch(true, -90).Fix(4, "1").Tick(10).Tick(10).Tick(10, 7).Fix(2, "1").EndLine("1").EndLine("abc").Fix(
        0, "abc");
    return b;
}

} // namespace

TEST(ReplayRules, TwoLinesOfFixesSoundingsAndAFailedEndOfLine) {
    const Journal b = TwoLines();
    const ExerciseModel m = ReplayRules(b.j, b.j.Size(), PlainTexts());

    // Fix 1: the marker's centre (108.5, 392.5) is the mark's corner, so its centre is (118.5, 402.5).
    // Three ticks east take the marker to (126, 360). The distances to the anchor (6, 260) are
    // hypot(100, 100), hypot(110, 100) and hypot(120, 100): 290.1 after two ticks, 446.3 after three,
    // so the third lays a depth at (36, 260). Fix 2 stands 30 east of fix 1, so its track runs back
    // west: bearing 90, the course, 30 long. The third fix is the first of the line "abc".
    const std::vector<ModelItem> chart = {
        Mark(108.5f, 392.5f), Label(128.5f, 402.5f, "1"), Label(118.5f, 417.5f, "г= 1"),
        Mark(138.5f, 392.5f), Label(158.5f, 402.5f, "2"), Track(148.5f, 402.5f, 30, 90),
        Mark(138.5f, 392.5f), Label(158.5f, 402.5f, "1"), Label(148.5f, 417.5f, "г= abc"),
    };
    const std::vector<ModelItem> tracing = {Label(6, 260, "4"), Label(36, 260, "7"), Label(36, 260, "2"),
                                            Label(36, 260, "0")};
    EXPECT_EQ(m.chart, chart);
    EXPECT_EQ(m.tracing, tracing);

    EXPECT_EQ(m.marker.x, 126.0f);
    EXPECT_EQ(m.marker.y, 360.0f);
    EXPECT_EQ(m.markerRotation, 90.0f);
    EXPECT_EQ(m.u, 90.0);
    EXPECT_TRUE(m.running);
    EXPECT_EQ(m.n, 2);
    EXPECT_EQ(m.X, 148.5);
    EXPECT_EQ(m.Y, 402.5);
    EXPECT_EQ(m.x1, 118.5); // from the second fix; the third, a line's first, reads none
    EXPECT_EQ(m.y1, 402.5);
    EXPECT_EQ(m.x0, 36.0);
    EXPECT_EQ(m.y0, 260.0);
    EXPECT_EQ(m.rasst, 0.0);
    EXPECT_TRUE(m.sonar);
    EXPECT_EQ(m.line, "abc");
    EXPECT_EQ(m.fixesX, std::vector<std::string>{"148.5"});
    EXPECT_EQ(m.fixesY, std::vector<std::string>{"402.5"});
}

// A prefix of a journal is the exercise as it stood after that many events.
TEST(ReplayRules, APrefixIsTheExerciseAtThatPoint) {
    struct Row {
        std::size_t events, chart, tracing;
        double rasst;
        const char* line;
        std::int32_t n;
        float markerX;
    };
    const double afterTwoTicks = std::hypot(100.0, 100.0) + std::hypot(110.0, 100.0);
    const Row rows[] = {
        {0, 0, 0, 0, "1", 1, 96},              // the window as it opens
        {1, 0, 0, 0, "1", 1, 96},              // switched on: nothing laid
        {2, 3, 1, 0, "1", 2, 96},              // fix 1
        {4, 3, 1, afterTwoTicks, "1", 2, 116}, // two ticks: no depth yet
        {5, 3, 2, 0, "1", 2, 126},             // the third tick lays one
        {7, 6, 3, 0, "2", 1, 126},             // line 1 ended
        {8, 6, 3, 0, "abc", 1, 126},           // "abc" is no number: the line ends, the field keeps it
        {100, 9, 4, 0, "abc", 2, 126},         // past the end: the whole journal
    };
    const Journal b = TwoLines();
    for (const Row& row : rows) {
        const ExerciseModel m = ReplayRules(b.j, row.events, PlainTexts());
        EXPECT_EQ(m.n, row.n) << row.events;
        EXPECT_EQ(m.chart.size(), row.chart) << row.events;
        EXPECT_EQ(m.tracing.size(), row.tracing) << row.events;
        EXPECT_EQ(m.marker.x, row.markerX) << row.events;
        EXPECT_DOUBLE_EQ(m.rasst, row.rasst) << row.events;
        EXPECT_EQ(m.line, row.line) << row.events;
        EXPECT_EQ(m.fixesX.size(), std::size_t(m.n - 1)) << row.events;
    }
}

// The dial steers only while the switch is on; the switch takes the dial's value whatever its state;
// the dial exactly at 0 keeps the course; the marker ignores a turn of 0.0001 or less.
TEST(ReplayRules, SteeringFollowsTheSwitchAndTheDial) {
    struct Row {
        double dial;
        double course;
        float rotation;
        bool isSwitch, on;
    };
    const Row rows[] = {
        {-45, 0, 0, false, false},                 // switch off: nothing turns
        {-45, 45, 45, true, true},                 // on: the dial's -45 is course 45
        {0, 45, 45, false, true},                  // dial at 0 keeps it
        {0.4, 359.6, 359.6f, false, true},         // 0.4 left of the top
        {0.40005, 359.59995, 359.6f, false, true}, // the marker does not follow so small a turn
        {180, 180, 180, true, false},              // switched off, still steered by the dial
    };
    Journal b;
    for (const Row& row : rows) {
        row.isSwitch ? b.Switch(row.on, row.dial) : b.Dial(row.on, row.dial);
        const ExerciseModel m = ReplayRules(b.j, b.j.Size(), PlainTexts());
        EXPECT_DOUBLE_EQ(m.u, row.course) << "dial " << row.dial;
        EXPECT_EQ(m.markerRotation, row.rotation) << "dial " << row.dial;
        EXPECT_EQ(m.running, row.on) << "dial " << row.dial;
    }
}

// Each tick goes as far as the speed it read: 1 + 10 + 3 units down the sheet on course 180. Before a
// line's first fix no depth is laid, however far the vessel goes.
TEST(ReplayRules, EachTickMovesByTheSpeedItRead) {
    Journal b;
    b.Switch(true, 180).Tick(1).Tick(10).Tick(3);
    for (int i = 0; i < 50; ++i) {
        b.Tick(10);
    }
    const ExerciseModel m = ReplayRules(b.j, 4, PlainTexts());
    EXPECT_EQ(m.marker.x, 96.0f);
    EXPECT_EQ(m.marker.y, 374.0f);
    const ExerciseModel far = ReplayRules(b.j, b.j.Size(), PlainTexts());
    EXPECT_EQ(far.marker.y, 874.0f);
    EXPECT_TRUE(far.tracing.empty());
    EXPECT_EQ(far.rasst, 0.0);
}

TEST(ReplayRules, LineNumbersWrapAt32Bits) {
    Journal b;
    b.EndLine("2147483647");
    EXPECT_EQ(ReplayRules(b.j, 1, PlainTexts()).line, "-2147483648");
    b.EndLine("-1");
    EXPECT_EQ(ReplayRules(b.j, 2, PlainTexts()).line, "0");
}

TEST(SurveyJournal, KeepsEveryBitOfTheValuesItWasGiven) {
    const double values[] = {
        0.1, -0.0, 359.59999999999997, -179.99999999999997, std::numeric_limits<double>::denorm_min(), 1e300};
    SurveyJournal j;
    for (const double v : values) {
        j.Add(JournalEvent::DialTurned(true, v));
    }
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(j[i].Value()), std::bit_cast<std::uint64_t>(values[i]));
        EXPECT_TRUE(j[i].checked);
        EXPECT_EQ(j[i].kind, JournalKind::Dial);
    }
}

TEST(SurveyJournal, ManyEventsReadBackInOrderAcrossBlocks) {
    SurveyJournal j;
    for (int i = 0; i < 10000; ++i) {
        j.Add(JournalEvent::Ticked(i));
        j.SetLastDepth(i % 10);
    }
    ASSERT_EQ(j.Size(), 10000u);
    for (std::size_t i = 0; i < j.Size(); ++i) {
        ASSERT_EQ(j[i].Value(), double(i));
        ASSERT_EQ(j[i].depth, int(i % 10));
    }
}

TEST(SurveyJournal, ALineTextIsKeptOnceWhileItStaysTheSame) {
    SurveyJournal j;
    const std::int32_t first = j.AddText("1");
    EXPECT_EQ(j.AddText("1"), first); // the line's end reads what its first fix read
    const std::int32_t second = j.AddText("2");
    EXPECT_NE(second, first);
    EXPECT_NE(j.AddText("1"), first); // only the newest is looked at
    EXPECT_EQ(j.TextCount(), 3u);
    EXPECT_EQ(j.Text(first), "1");
    EXPECT_EQ(j.Text(second), "2");
}
