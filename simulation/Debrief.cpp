/*
 * Replays a survey journal and works out how well its lines were run. Follow passes new events to
 * Run, which applies them to m_model and collects fixes, markers and soundings. Lines turns that
 * record into figures through Figures, while Crossings and AreaCovered hand it to the comparison
 * and coverage functions. The plan and the tide can change without running the journal again:
 * SetPlan drops the cached figures, and ReduceBy works out the tide's range afresh.
 * MakeDebriefTable, PassRuleText and SurveyCheckNotes put the results into words for the reader.
 */
#include "Debrief.h"
#include "ExerciseEngine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>
#include <utility>

namespace SurveyRules {

namespace {

// Degrees in a radian: multiply to get degrees, divide to get radians.
constexpr double kDegrees = 180 / 3.14159265358979323846;

// Shorter than this, a line has no direction worth the name: its ends differ by rounding alone.
constexpr double kNoLength = 1e-9;

double Cross(PointD a, PointD b) {
    return a.x * b.y - a.y * b.x;
}

double Dot(PointD a, PointD b) {
    return a.x * b.x + a.y * b.y;
}

PointD Minus(PointD a, PointD b) {
    return {a.x - b.x, a.y - b.y};
}

double Distance(PointD a, PointD b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The distance of p from the endless line through a and b, or from a when they coincide.
class LineDistance {
public:
    LineDistance(PointD a, PointD b) : m_a(a), m_along(Minus(b, a)), m_length(Distance(a, b)) {}
    double operator()(PointD p) const {
        if (m_length <= kNoLength) {
            return Distance(p, m_a);
        }
        // m_along is not of unit length, so the cross product is divided by the length to give a
        // distance.
        return std::fabs(Cross(m_along, Minus(p, m_a))) / m_length;
    }
    // How far along the line p's foot lies, from a.
    double Along(PointD p) const {
        // Signed: negative before a, and greater than Length() past b.
        return m_length <= kNoLength ? 0 : Dot(m_along, Minus(p, m_a)) / m_length;
    }
    double Length() const { return m_length; }

private:
    PointD m_a;
    PointD m_along;
    double m_length;
};

// The mean distance from the line p–q of the part of the segment a–b whose feet fall on p–q. The
// signed distance is linear along a–b, so its mean absolute value over that part comes from its ends.
std::optional<double> MeanSpacing(PointD a, PointD b, PointD p, PointD q) {
    const double length = Distance(p, q);
    if (length <= kNoLength || Distance(a, b) <= kNoLength) {
        return std::nullopt;
    }
    // With e of unit length, the dot products below are feet along p–q and the cross products are
    // signed distances from it, both in the plan's units.
    const PointD e{(q.x - p.x) / length, (q.y - p.y) / length};
    const double t0 = Dot(Minus(a, p), e);
    const double t1 = Dot(Minus(b, p), e);
    double lo = 0;
    double hi = 1;
    // Here a–b stands square to p–q and its feet share one point, so the whole segment counts or
    // none of it; the division below would be by zero.
    if (t0 == t1) {
        if (t0 < 0 || t0 > length) {
            return std::nullopt;
        }
    } else {
        // s0 and s1 are the fractions of a–b whose feet fall on p and q. For p–q from (0, 0) to
        // (10, 0) and a–b from (-5, 2) to (5, 4) they are 0.5 and 1.5, cut to 0.5–1; the distances
        // there are 3 and 4, so the mean is 3.5.
        const double s0 = -t0 / (t1 - t0);
        const double s1 = (length - t0) / (t1 - t0);
        lo = std::max(0.0, std::min(s0, s1));
        hi = std::min(1.0, std::max(s0, s1));
        if (!(hi > lo)) {
            return std::nullopt;
        }
    }
    const double d0 = Cross(e, Minus(a, p));
    const double d1 = Cross(e, Minus(b, p));
    const double dl = d0 + lo * (d1 - d0);
    const double dh = d0 + hi * (d1 - d0);
    if ((dl >= 0) == (dh >= 0)) {
        return (std::fabs(dl) + std::fabs(dh)) / 2;
    }
    // The segment crosses the line, so the mean is that of two triangles: for 3 and -1 it is (9 +
    // 1) / (2 · 4) = 1.25. One end is strictly negative here, so the divisor is not zero.
    return (dl * dl + dh * dh) / (2 * (std::fabs(dl) + std::fabs(dh)));
}

std::string Fixed(double value, int decimals) {
    char text[64];
    // Adding 0 turns a negative zero into a zero, which prints without a sign.
    const auto result =
        std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::fixed, decimals);
    // to_chars ignores the locale and writes a decimal point. A number too long for the buffer
    // gives an empty text.
    return result.ec == std::errc() ? std::string(text, result.ptr) : std::string();
}

// A figure that could not be worked out leaves an empty cell, which keeps it apart from a real
// zero.
std::string Cell(const std::optional<double>& value, int decimals) {
    return value ? Fixed(*value, decimals) : std::string();
}

std::string Cell(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

} // namespace

// The result is in per cent of the planned length, which is taken between the line's ends; fewer
// than two positions cover nothing.
double Coverage(const std::vector<PointD>& positions, const PlannedLine& planned) {
    const LineDistance line(planned.start, planned.end);
    const double length = line.Length();
    if (length <= kNoLength) {
        return 0;
    }
    // Consecutive segments within the tolerance share their ends, so each unbroken run of them
    // projects onto one stretch, from its least to its greatest foot.
    std::vector<std::pair<double, double>> stretches;
    bool inRun = false;
    double lo = 0;
    double hi = 0;
    const auto endRun = [&] {
        if (inRun) {
            // Feet before the start or past the end of the planned line add no coverage.
            lo = std::max(lo, 0.0);
            hi = std::min(hi, length);
            if (hi > lo) {
                stretches.emplace_back(lo, hi);
            }
        }
        inRun = false;
    };
    for (std::size_t k = 1; k < positions.size(); ++k) {
        const PointD a = positions[k - 1];
        const PointD b = positions[k];
        // The distance from a line along a segment is greatest at one of its ends, so testing both
        // ends covers all that lies between.
        if (line(a) > planned.tolerance || line(b) > planned.tolerance) {
            endRun();
            continue;
        }
        const double ta = line.Along(a);
        const double tb = line.Along(b);
        if (!inRun) {
            inRun = true;
            lo = ta;
            hi = ta;
        }
        lo = std::min({lo, ta, tb});
        hi = std::max({hi, ta, tb});
    }
    endRun();
    // Sorting by start lets one pass count overlaps once. On a line of 100, the stretches 0–40,
    // 30–60 and 80–100 add 40, 20 and 20, giving 80 %, even when the vessel went over a part
    // twice.
    std::sort(stretches.begin(), stretches.end());
    double covered = 0;
    double reached = 0;
    for (const auto& [from, to] : stretches) {
        const double start = std::max(from, reached);
        if (to > start) {
            covered += to - start;
            reached = to;
        }
    }
    return covered / length * 100;
}

namespace {

// The debrief reads the model's state and never the texts of its items or its fix lists, which only
// the track's drawing reads back. Float texts are the replay's dearest part, so they are left empty;
// whole-number texts stay, as the line field's next number is one.
TextRules WithoutFloatTexts(TextRules texts) {
    // The rules came in by value, so the caller's own keep their float texts.
    texts.floatText = [](double) { return std::string(); };
    texts.readFloat = [](const std::string&) { return 0.0; };
    return texts;
}

} // namespace

// Members are initialised in the order the class declares them, so m_texts must be declared before
// m_replayTexts, and m_start before m_model.
Debriefer::Debriefer(TextRules texts, ExerciseStart start)
    : m_texts(std::move(texts)), m_replayTexts(WithoutFloatTexts(m_texts)), m_start(std::move(start)),
      m_model(StartModel(m_start)) {}

// m_seen stays between calls, so a journal that has grown is continued from its first new event.
// Pass the same journal each time: events already run are not compared again.
void Debriefer::Follow(const SurveyJournal& journal) {
    for (; m_seen < journal.Size(); ++m_seen) {
        Run(journal, m_seen);
    }
}

void Debriefer::SetPlan(SurveyPlan plan) {
    m_plan = std::move(plan);
    // The cached figures were judged by the old plan. The recorded lines do not depend on it, so
    // Lines can work them out again without a replay.
    m_closed.clear();
}

// The lines keep raw markers; Figures and AreaCovered both convert them here, so that they measure
// the same point of the vessel.
PointD Debriefer::Position(PointF marker) const {
    return MarkCentre(MarkerCentre(marker, m_start.markerWidth, m_start.markerHeight), kFixMarkSize);
}

void Debriefer::Run(const SurveyJournal& journal, std::size_t index) {
    const JournalEvent& event = journal[index];
    // Read before ApplyEvent, so that it tells of the state the fix meets. A first fix starts a
    // new line even if the previous one was not ended.
    const bool linesFirstFix = event.kind == JournalKind::Fix && m_model.n == 1;
    // The debrief counts soundings but reads no depth, so a journal made without depths debriefs too.
    class NoDepth final : public DepthSource {
    public:
        int NextDepth(PointD /*at*/, std::int64_t /*ticks*/) override { return 0; }
    } depths;
    ApplyEvent(m_model, event, LineText(journal, event), depths, m_replayTexts, m_start);
    switch (event.kind) {
    case JournalKind::Switch:
    case JournalKind::Dial:
        break;
    case JournalKind::Tick:
        ++m_ticks;
        if (m_lineOpen) {
            RunLine& line = m_lines.back();
            // Ticks after the last fix are recorded too; whether they belong to the line is known
            // only when another fix comes.
            line.markers.push_back(m_model.marker);
            // The course changes seldom and the ticks are most of a journal.
            if (m_model.u != m_course) {
                m_course = m_model.u;
                m_courseSin = std::sin(m_course / kDegrees);
                m_courseCos = std::cos(m_course / kDegrees);
            }
            // Courses are summed as sines and cosines because plain averages fail across north:
            // 350° and 20° must give 5°, not 185°.
            line.sinSumNow += m_courseSin;
            line.cosSumNow += m_courseCos;
            line.soundings += m_model.tracing.empty() ? 0 : 1;
        }
        break;
    case JournalKind::Fix: {
        if (linesFirstFix || !m_lineOpen) {
            RunLine& line = m_lines.emplace_back();
            line.number = m_model.line;
            // The line's track starts at its first fix, so this marker is stored without waiting
            // for a tick.
            line.markers.push_back(m_model.marker);
            m_lineOpen = true;
        }
        RunLine& line = m_lines.back();
        line.fixes.push_back({m_model.X, m_model.Y});
        line.fixTicks.push_back(m_ticks);
        // Takes in what was gathered up to this fix. Figures reads these copies, so the run-out
        // after the last fix does not affect the course or the distances.
        line.markersAtLastFix = line.markers.size();
        line.sinSum = line.sinSumNow;
        line.cosSum = line.cosSumNow;
        break;
    }
    case JournalKind::EndLine:
        m_lineOpen = false;
        break;
    }
    // The depth comes from the journal, not from NoDepth's zero, so an event without a recorded
    // depth gives no sounding to compare.
    if (m_keepSoundings && m_lineOpen && !m_model.tracing.empty() && event.depth != JournalEvent::kNoDepth) {
        const PointF laid = m_model.tracing.back().position;
        // A sounding is tagged with its line's index in m_lines, not with the number shown to the
        // user, which is a text. SurveyCheckNotes turns the index back into that number.
        m_soundings.push_back(
            {static_cast<std::int32_t>(m_lines.size() - 1), {laid.x, laid.y}, double(event.depth)});
        // Kept in step with m_soundings: Crossings looks up the tide for a sounding by the same
        // index.
        m_soundingTicks.push_back(m_model.ticks);
        if (m_tide) {
            Reduce(m_model.ticks, true);
        }
    } else if (m_tide && event.kind == JournalKind::Tick) {
        // A tick without a stored sounding still widens the range of the water level, but gives no
        // correction.
        Reduce(m_model.ticks, false);
    }
    // The debrief reads the model's state, never its items, so they are not kept.
    m_model.chart.clear();
    // A non-empty tracing is read above as laid by the current event, so it must be emptied before
    // the next one, or a sounding would be counted again.
    m_model.tracing.clear();
}

// Needs at least one fix, which holds because Run adds a line and its first fix together. That
// also gives at least one position, so the means below have a divisor. Figures that cannot be
// worked out stay empty.
LineDebrief Debriefer::Figures(const RunLine& line, const RunLine* previous) const {
    LineDebrief d;
    d.number = line.number;
    d.fixes = static_cast<int>(line.fixes.size());
    const PointD first = line.fixes.front();
    const PointD last = line.fixes.back();
    d.length = Distance(first, last);
    d.soundings = line.soundings;

    const double resultant = std::hypot(line.sinSum, line.cosSum);
    // Opposite courses can cancel out and leave no mean direction, and a line with a single marker
    // has no ticks to average.
    if (line.markersAtLastFix > 1 && resultant > kNoLength) {
        const double course = std::atan2(line.sinSum, line.cosSum) * kDegrees;
        // atan2 gives -180 to 180, so due west comes as -90 and becomes 270. A tiny negative angle
        // plus 360 can round to 360 itself, which the next test turns into 0.
        d.course = course < 0 ? course + 360 : course;
        if (*d.course >= 360) {
            d.course = 0;
        }
    }

    std::vector<std::int64_t> intervals;
    for (std::size_t k = 1; k < line.fixTicks.size(); ++k) {
        intervals.push_back(line.fixTicks[k] - line.fixTicks[k - 1]);
    }
    if (!intervals.empty()) {
        std::int64_t sum = 0;
        for (const std::int64_t interval : intervals) {
            sum += interval;
        }
        d.intervalMean = static_cast<double>(sum) / static_cast<double>(intervals.size());
        d.intervalLeast = *std::min_element(intervals.begin(), intervals.end());
        d.intervalMost = *std::max_element(intervals.begin(), intervals.end());
    }

    std::vector<PointD> positions;
    positions.reserve(line.markersAtLastFix);
    for (std::size_t k = 0; k < line.markersAtLastFix; ++k) {
        positions.push_back(Position(line.markers[k]));
    }

    const auto distances = [&positions](const LineDistance& from, double& mean, double& largest) {
        double sum = 0;
        largest = 0;
        for (const PointD p : positions) {
            const double distance = from(p);
            sum += distance;
            largest = std::max(largest, distance);
        }
        mean = sum / static_cast<double>(positions.size());
    };

    // Steering is judged against the line through the first and last fixes, which has no direction
    // when they coincide.
    if (d.fixes >= 2 && d.length > kNoLength) {
        double mean = 0;
        double largest = 0;
        distances(LineDistance(first, last), mean, largest);
        d.keepingMean = mean;
        d.keepingLargest = largest;
    }
    if (previous != nullptr) {
        // Stays empty when the two lines do not lie alongside each other or when one of them has
        // no length.
        d.spacing = MeanSpacing(first, last, previous->fixes.front(), previous->fixes.back());
    }

    // The plan is looked up by number, so a line whose text is not a number, or is not in the
    // plan, gets no verdict rather than a failed one.
    const std::optional<std::int32_t> number = m_texts.readInt(line.number);
    const PlannedLine* planned = number ? m_plan.Find(*number) : nullptr;
    if (planned != nullptr) {
        double mean = 0;
        double largest = 0;
        const LineDistance from(planned->start, planned->end);
        distances(from, mean, largest);
        d.crossMean = mean;
        d.crossLargest = largest;
        const auto within = std::count_if(positions.begin(), positions.end(),
                                          [&](PointD p) { return from(p) <= planned->tolerance; });
        d.withinPercent = static_cast<double>(within) / static_cast<double>(positions.size()) * 100;
        d.coveredPercent = Coverage(positions, *planned);
        if (planned->interval && !intervals.empty()) {
            // An interval is off when it differs from the planned one by more than a tenth of it.
            const std::int64_t target = *planned->interval;
            d.offInterval =
                std::count_if(intervals.begin(), intervals.end(), [target](std::int64_t interval) {
                    // Whole numbers keep the limit exact: for a plan of 60, an interval of 66
                    // gives 60 > 60 and is on, while 67 gives 70 > 60 and is off.
                    return std::llabs(interval - target) * 10 > std::llabs(target);
                });
        }
        d.tolerance = planned->tolerance;
        d.plannedInterval = planned->interval;
        // Both conditions must hold. A line without a planned interval, or with a single fix, is
        // judged by its positions alone.
        d.passed = *d.withinPercent >= m_plan.passWithin && d.offInterval.value_or(0) == 0;
    }
    return d;
}

std::vector<LineDebrief> Debriefer::Lines() {
    // An ended line gains no more fixes and its predecessor is fixed as well, so its figures are
    // worked out once and cached. The open line is worked out anew on each call.
    const std::size_t closed = m_lines.size() - (m_lineOpen ? 1 : 0);
    while (m_closed.size() < closed) {
        const std::size_t i = m_closed.size();
        m_closed.push_back(Figures(m_lines[i], i > 0 ? &m_lines[i - 1] : nullptr));
    }
    std::vector<LineDebrief> lines = m_closed;
    if (m_lineOpen) {
        const std::size_t i = m_lines.size() - 1;
        lines.push_back(Figures(m_lines[i], i > 0 ? &m_lines[i - 1] : nullptr));
    }
    return lines;
}

CrossingReport Debriefer::Crossings(double unitMetres, double radiusMetres, S44Order order) const {
    // Works on a copy: the stored soundings keep their own units and unreduced depths, so repeated
    // calls or another tide do not add up.
    std::vector<CrossSounding> metres = m_soundings;
    for (std::size_t i = 0; i < metres.size(); ++i) {
        CrossSounding& s = metres[i];
        s.at = {s.at.x * unitMetres, s.at.y * unitMetres};
        if (m_tide) {
            // The level above the datum is taken off the measured depth: 12 m sounded at a level
            // of 1.5 m becomes 10.5 m.
            s.depth -= m_tide->Height(m_soundingTicks[i]);
        }
    }
    return CompareCrossings(metres, radiusMetres, order);
}

void Debriefer::ReduceBy(std::optional<Tide> tide) {
    // The same tide keeps the range gathered so far.
    if (tide == m_tide) {
        return;
    }
    m_tide = std::move(tide);
    m_reduction = {};
    if (m_tide) {
        // Starts from the tide's range for the ticks already run, then takes the corrections from
        // the stored soundings; later events widen both through Reduce.
        std::tie(m_reduction.lowest, m_reduction.highest) = m_tide->Range(m_model.ticks);
        for (const std::int64_t ticks : m_soundingTicks) {
            Reduce(ticks, true);
        }
    }
}

// Needs m_tide to be set, which its callers check first.
void Debriefer::Reduce(std::int64_t ticks, bool sounding) {
    const double height = m_tide->Height(ticks);
    m_reduction.lowest = std::min(m_reduction.lowest, height);
    m_reduction.highest = std::max(m_reduction.highest, height);
    if (sounding) {
        // The sign turns the order round: levels of 0.5 and 2 m give corrections of -0.5 and -2,
        // so the least correction belongs to the highest level.
        const double correction = -height;
        m_reduction.correctionLeast = std::min(m_reduction.correctionLeast.value_or(correction), correction);
        m_reduction.correctionMost = std::max(m_reduction.correctionMost.value_or(correction), correction);
    }
}

std::optional<TideReduction> Debriefer::TideApplied() const {
    if (!m_tide) {
        return std::nullopt;
    }
    return m_reduction;
}

std::optional<double> Debriefer::AreaCovered() const {
    // Needs two parallel planned lines to know how wide a strip one line sweeps; otherwise there
    // is no figure.
    const std::optional<double> spacing = PlanSpacing(m_plan);
    if (!spacing) {
        return std::nullopt;
    }
    std::vector<std::vector<PointD>> tracks;
    tracks.reserve(m_lines.size());
    // The whole recorded track counts here, including the run-out after the last fix and a line
    // still open.
    for (const RunLine& line : m_lines) {
        std::vector<PointD>& track = tracks.emplace_back();
        track.reserve(line.markers.size());
        for (const PointF marker : line.markers) {
            track.push_back(Position(marker));
        }
    }
    return AreaCoverage(tracks, m_plan, *spacing);
}

std::vector<LineDebrief> Debrief(const SurveyJournal& journal, const TextRules& texts,
                                 const ExerciseStart& start, const SurveyPlan& plan) {
    Debriefer debriefer(texts, start);
    debriefer.SetPlan(plan);
    debriefer.Follow(journal);
    // A line the journal leaves open is included, judged up to its last fix.
    return debriefer.Lines();
}

DebriefTable MakeDebriefTable(const std::vector<LineDebrief>& lines, bool withPlan, double unitMetres) {
    DebriefTable table;
    table.columns = {"Галс",
                     "Число ОМС",
                     "Длина, м",
                     "Курс средний, °",
                     "Интервал средний, с",
                     "Интервал наименьший, с",
                     "Интервал наибольший, с",
                     "Уклонение среднее, м",
                     "Уклонение наибольшее, м",
                     "Межгалсовое расстояние, м",
                     "Число глубин"};
    if (withPlan) {
        // The plan's columns start at 11, after the eleven general ones. The cells of the rows and
        // the fixed indices of the totals below follow this order, so a column added or moved must
        // be changed in all three places.
        table.planFrom = table.columns.size();
        table.columns.insert(table.columns.end(), {"Допуск, м", "Интервал по плану, с", "От плана среднее, м",
                                                   "От плана наибольшее, м", "В допуске, %", "Покрытие, %",
                                                   "Интервалов вне плана", "Зачёт"});
    }
    const auto metres = [unitMetres](const std::optional<double>& units) {
        return units ? std::optional<double>(*units * unitMetres) : std::nullopt;
    };
    // Tick counts go under the headings in seconds unchanged; just the type is widened to suit
    // Cell.
    const auto seconds = [](const std::optional<std::int32_t>& ticks) {
        return ticks ? std::optional<std::int64_t>(*ticks) : std::nullopt;
    };
    std::int64_t fixes = 0;
    std::int64_t soundings = 0;
    std::int64_t offIntervals = 0;
    double length = 0;
    int judged = 0;
    int passed = 0;
    table.rows.reserve(lines.size());
    for (const LineDebrief& line : lines) {
        // A course a hair short of 360 reads as 0, as the readout never shows 360.
        std::string course = Cell(line.course, 1);
        // The test is on the text, because rounding makes it: 359.96 prints as 360.0.
        if (course == "360.0") {
            course = "0.0";
        }
        std::vector<std::string> row = {line.number,
                                        std::to_string(line.fixes),
                                        Fixed(line.length * unitMetres, 2),
                                        std::move(course),
                                        Cell(line.intervalMean, 1),
                                        Cell(line.intervalLeast),
                                        Cell(line.intervalMost),
                                        Cell(metres(line.keepingMean), 2),
                                        Cell(metres(line.keepingLargest), 2),
                                        Cell(metres(line.spacing), 2),
                                        std::to_string(line.soundings)};
        fixes += line.fixes;
        soundings += line.soundings;
        // The total adds unrounded lengths, so it can differ in the last digit from a sum of the
        // printed rows: 1.004 twice shows as 1.00 and 1.00 but totals 2.01.
        length += line.length * unitMetres;
        if (withPlan) {
            row.push_back(Cell(metres(line.tolerance), 2));
            row.push_back(Cell(seconds(line.plannedInterval)));
            row.push_back(Cell(metres(line.crossMean), 2));
            row.push_back(Cell(metres(line.crossLargest), 2));
            row.push_back(Cell(line.withinPercent, 1));
            row.push_back(Cell(line.coveredPercent, 1));
            row.push_back(Cell(line.offInterval));
            row.push_back(line.passed ? (*line.passed ? "да" : "нет") : "");
            offIntervals += line.offInterval.value_or(0);
            // Lines without a verdict are not judged, so the total reads as passed out of those
            // that had a plan.
            judged += line.passed ? 1 : 0;
            passed += line.passed.value_or(false) ? 1 : 0;
        }
        table.rows.push_back(std::move(row));
    }
    table.totals.assign(table.columns.size(), std::string());
    table.totals[0] = "Итого";
    table.totals[1] = std::to_string(fixes);
    table.totals[2] = Fixed(length, 2);
    table.totals[10] = std::to_string(soundings);
    if (withPlan) {
        table.totals[17] = std::to_string(offIntervals);
        table.totals[18] = std::to_string(passed) + " из " + std::to_string(judged);
    }
    return table;
}

std::string PassRuleText(double passWithin) {
    // A whole share is written without decimals and another with one, using a decimal comma: 90
    // gives "90", 87.5 gives "87,5". The tenth named in the text is the limit set in Figures, so
    // the two must change together.
    std::string share = Fixed(passWithin, passWithin == std::floor(passWithin) ? 0 : 1);
    std::replace(share.begin(), share.end(), '.', ',');
    return "Галс зачтён, если в допуске не менее " + share +
           " % его положений, а при плановом интервале каждый интервал между ОМС отличается от планового не "
           "более чем на десятую часть.";
}

std::vector<std::string> SurveyCheckNotes(const CrossingReport& report, const std::vector<LineDebrief>& lines,
                                          S44Order order, double radiusMetres,
                                          std::optional<double> areaPercent,
                                          const std::optional<TideReduction>& tide) {
    // The index counts lines in the order Debriefer recorded them, so lines must be the list from
    // Lines(), unsorted and unfiltered. An index outside it is shown counted from one.
    const auto name = [&lines](std::int32_t index) {
        return index >= 0 && std::size_t(index) < lines.size() ? lines[std::size_t(index)].number
                                                               : std::to_string(index + 1);
    };
    const auto depth = [](double metres) { return Fixed(metres, metres == std::floor(metres) ? 0 : 2); };
    std::vector<std::string> notes;
    if (areaPercent) {
        notes.push_back(
            "Площадь плана пройдена на " + Fixed(*areaPercent, 1) +
            " %: столько её мест лежит не дальше половины межгалсового расстояния от пути судна.");
    }
    if (tide) {
        std::string said = "Глубины приведены к нулю глубин по приливу: уровень за упражнение от " +
                           Fixed(tide->lowest, 2) + " до " + Fixed(tide->highest, 2) + " м";
        // The corrections are missing when no sounding was reduced; the range of the level is
        // still told.
        if (tide->correctionLeast && tide->correctionMost) {
            said += ", поправки промеров от " + Fixed(*tide->correctionLeast, 2) + " до " +
                    Fixed(*tide->correctionMost, 2) + " м";
        }
        notes.push_back(said + ".");
    }
    const std::string standard = "IHO S-44, " + S44OrderName(order);
    // An empty report has a share of 0 and is not passed, which would read as a failure below, so
    // it gets a note of its own.
    if (report.crossings.empty()) {
        notes.push_back("Пересечения галсов (" + standard + "): ни одной пары промеров разных галсов ближе " +
                        Fixed(radiusMetres, radiusMetres == std::floor(radiusMetres) ? 0 : 1) +
                        " м, сравнивать глубины не с чем.");
        return notes;
    }
    // Counted again here, as the report carries the share but not the number.
    std::size_t within = 0;
    for (const Crossing& c : report.crossings) {
        within += c.within ? 1 : 0;
    }
    notes.push_back("Пересечения галсов (" + standard + "): " + std::to_string(report.crossings.size()) +
                    ", в допуске " + std::to_string(within) + " (" + Fixed(report.shareWithin, 1) + " %) — " +
                    (report.passed ? "выполнено." : "не выполнено."));
    for (const Crossing& c : report.crossings) {
        notes.push_back("Галсы " + name(c.lineA) + " и " + name(c.lineB) + ": глубины " + depth(c.depthA) +
                        " и " + depth(c.depthB) + " м, разность " + Fixed(c.difference, 2) + " м, допуск " +
                        Fixed(c.allowed, 2) + " м — " + (c.within ? "в допуске." : "вне допуска."));
    }
    return notes;
}

} // namespace SurveyRules
