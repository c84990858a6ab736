#pragma once

// The debrief of an exercise: figures for every survey line run, worked from its journal through the
// same rules the replay runs, and, with a plan, how each line kept to its planned line.
//
// A line begins at the first fix after the exercise's start or an end of line, and lasts until the next
// end of line; it is named by the line field's text at that first fix, as its caption is. The vessel's
// position is the point a fix would be placed at if taken then: the centre of a fix mark whose corner
// is at the marker's centre. A run that goes straight along its fixes therefore keeps its line
// exactly. The positions a line's figures are taken over are the one at its first fix and the one after
// each tick from then to its last fix; ticks after the last fix count for nothing until another fix
// comes.

#include "Crossings.h"
#include "ExerciseModel.h"
#include "SurveyJournal.h"
#include "SurveyPlan.h"
#include "Tide.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SurveyRules {

struct LineDebrief {
    std::string number; // the line field's text at the line's first fix
    int fixes = 0;
    double length = 0; // from the first fix to the last
    // The circular mean of the course held on the ticks between the first and last fix, in degrees
    // clockwise from up the sheet; none without such ticks or when they cancel out.
    std::optional<double> course;
    // Ticks from one fix to the next: mean, least and most; none below two fixes.
    std::optional<double> intervalMean;
    std::optional<std::int64_t> intervalLeast;
    std::optional<std::int64_t> intervalMost;
    // Distance of the positions from the straight line between the first and last fix; none below two
    // fixes or when they coincide.
    std::optional<double> keepingMean;
    std::optional<double> keepingLargest;
    // The mean distance of this line's straight line from the previous line's, over the part of it that
    // lies abreast of the previous one; none when no part does.
    std::optional<double> spacing;
    int soundings = 0; // automatic soundings from the first fix to the end of the line

    // Against the planned line of the same number; none without one.
    std::optional<double> crossMean; // distance of the positions from the planned line, taken as endless
    std::optional<double> crossLargest;
    std::optional<double> withinPercent;  // of the positions, those no farther than the tolerance
    std::optional<double> coveredPercent; // of the planned line's length, see Coverage
    // Fix intervals more than a tenth of the planned interval away from it; none without a planned
    // interval or below two fixes.
    std::optional<std::int64_t> offInterval;
    std::optional<double> tolerance;             // the planned line's
    std::optional<std::int32_t> plannedInterval; // the planned line's, when it has one
    // Whether the line meets the plan: at least the plan's share of its positions within the tolerance
    // and, with a planned interval, every fix interval within a tenth of it.
    std::optional<bool> passed;

    friend bool operator==(const LineDebrief&, const LineDebrief&) = default;
};

// The planned line's length covered by a run: the union of the stretches of the planned line onto which
// the run projects between two consecutive positions that are both within the tolerance, as a
// percentage of its length. A segment between two positions within the tolerance lies within it whole,
// since the distance from a straight line is largest at a segment's ends.
double Coverage(const std::vector<PointD>& positions, const PlannedLine& planned);

// What reducing the soundings by a tide did: the tide's lowest and highest over the exercise, and the
// least and most of the corrections the soundings took (each the tide's height at its time, taken off);
// no corrections without soundings.
struct TideReduction {
    double lowest = 0; // metres
    double highest = 0;
    std::optional<double> correctionLeast;
    std::optional<double> correctionMost;
};

// Follows an exercise's journal as it grows, event by event, and gives the debrief of the lines run so
// far. Each event is replayed once; a finished line's figures are worked once for each plan.
class Debriefer {
public:
    explicit Debriefer(TextRules texts, ExerciseStart start = {});

    // Runs the journal's events that this debrief has not seen yet. The journal must be the one it
    // followed so far, grown at its end.
    void Follow(const SurveyJournal& journal);
    std::size_t EventsSeen() const { return m_seen; }

    // The plan each line is held against from now; an empty plan is none.
    void SetPlan(SurveyPlan plan);
    const SurveyPlan& Plan() const { return m_plan; }

    // Every line run so far, in the order run; the line in progress last.
    std::vector<LineDebrief> Lines();

    // Keeps every sounding laid on a line, its place and the depth the journal kept, for Crossings.
    // Off unless asked (a long exercise lays one a tick); set before the first event is followed.
    void KeepSoundings(bool keep) { m_keepSoundings = keep; }
    bool KeepsSoundings() const { return m_keepSoundings; }
    // Where the lines run so far cross: their nearest soundings within the radius, held against S-44
    // for the order. Lines are numbered by the order run, from 0, as Lines() lists them; unitMetres is a
    // chart unit's length on the ground, and the crossings' places are in metres on the tracing.
    // With a tide to reduce by, each depth is first taken less the tide's height at its time, so that
    // lines run at different waters compare the bed itself.
    CrossingReport Crossings(double unitMetres, double radiusMetres, S44Order order) const;
    // The tide the kept soundings are reduced by; none leaves them as the journal kept them.
    // The debrief's refreshes hand it the same tide again, which costs nothing; another is worked over
    // the exercise so far once.
    void ReduceBy(std::optional<Tide> tide);
    // What the reduction did over the exercise so far; none without a tide.
    std::optional<TideReduction> TideApplied() const;
    // The share of the plan's area that the lines run so far swept (see AreaCoverage), at the plan's
    // spacing; none without two parallel planned lines.
    std::optional<double> AreaCovered() const;

private:
    struct RunLine {
        std::string number;
        std::vector<PointD> fixes;
        std::vector<std::int64_t> fixTicks; // the exercise's tick count at each fix
        std::vector<PointF> markers;        // the marker at the first fix, then after every tick
        std::size_t markersAtLastFix = 0;
        double sinSum = 0; // of the course on the ticks, up to the last fix
        double cosSum = 0;
        double sinSumNow = 0; // of the course on the ticks so far
        double cosSumNow = 0;
        int soundings = 0;
    };

    void Run(const SurveyJournal& journal, std::size_t index);
    LineDebrief Figures(const RunLine& line, const RunLine* previous) const;
    PointD Position(PointF marker) const;

    TextRules m_texts;
    TextRules m_replayTexts;
    ExerciseStart m_start;
    ExerciseModel m_model;
    std::size_t m_seen = 0;
    std::int64_t m_ticks = 0;
    double m_course = 0; // and its sine and cosine
    double m_courseSin = 0;
    double m_courseCos = 1;
    bool m_lineOpen = false;
    std::vector<RunLine> m_lines;
    SurveyPlan m_plan;
    bool m_keepSoundings = false;
    std::vector<CrossSounding> m_soundings;    // on the tracing, chart units; line = index into m_lines
    std::vector<std::int64_t> m_soundingTicks; // the exercise's time at each
    std::optional<Tide> m_tide;
    // The tide's range and the corrections, kept up as the ticks and soundings come, so that a refresh
    // of the debrief does not work them over the whole exercise again.
    TideReduction m_reduction;
    void Reduce(std::int64_t ticks, bool sounding);
    std::vector<LineDebrief> m_closed; // the figures of the finished lines worked so far
};

// The debrief of a whole journal.
std::vector<LineDebrief> Debrief(const SurveyJournal& journal, const TextRules& texts,
                                 const ExerciseStart& start = {}, const SurveyPlan& plan = {});

// The debrief as a table of texts, one row per line and one number per cell, each column's unit in its
// title; the columns against the plan only when withPlan. Lengths are in metres, unitMetres to a chart
// unit; times in seconds, a tick being one. Numbers have a fixed number of decimals and a decimal point
// whatever the locale; a figure that is none leaves its cell empty. The totals are for the whole
// exercise, in the same columns.
struct DebriefTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> totals;
    std::size_t planFrom = 0; // the first column against the plan; 0 without them
};
DebriefTable MakeDebriefTable(const std::vector<LineDebrief>& lines, bool withPlan, double unitMetres = 1);

// What a line's pass or fail is judged by, as a sentence for the debrief's page.
std::string PassRuleText(double passWithin);

// What the debrief says of the survey's checks, a sentence each: the share of the planned area swept
// (when there is one), the tide the depths were reduced by (when they were), the crossings held to the
// order, then every crossing, its lines named as `lines` names them (the debrief's lines, in the order
// run). Numbers have a decimal point.
std::vector<std::string> SurveyCheckNotes(const CrossingReport& report, const std::vector<LineDebrief>& lines,
                                          S44Order order, double radiusMetres,
                                          std::optional<double> areaPercent,
                                          const std::optional<TideReduction>& tide = std::nullopt);

} // namespace SurveyRules
