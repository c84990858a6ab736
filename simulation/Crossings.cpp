/*
 * Compares the depths of survey lines where they pass close to one another, and measures how much
 * of a planned area was swept. CompareCrossings keeps the nearest pair of soundings for a pair of
 * lines, then judges their difference by S44Tvu, which takes its coefficients from S44Of.
 * AreaCoverage marks planned lines and tracks on one Grid under separate bits and compares the
 * counts; PlanSpacing derives a spacing that can be handed to it. The public functions share no
 * changing state, so they need no order of calls.
 */
#include "Crossings.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace SurveyRules {

S44Coefficients S44Of(S44Order order) {
    switch (order) {
    case S44Order::Exclusive:
        return {0.15, 0.0075};
    case S44Order::Special:
        return {0.25, 0.0075};
    case S44Order::Order1a:
    case S44Order::Order1b:
        return {0.5, 0.013};
    case S44Order::Order2:
        return {1.0, 0.023};
    }
    // Reached only by a value outside the enumerators, which gets the widest allowance.
    return {1.0, 0.023};
}

namespace {
struct OrderNames {
    S44Order order;
    const char* key;
    const char* name;
};
// The key and name functions below search this one table, so a new order needs a row here as well
// as a case in S44Of.
constexpr OrderNames kOrderNames[] = {
    {S44Order::Exclusive, "exclusive", "исключительный порядок"},
    {S44Order::Special, "special", "специальный порядок"},
    {S44Order::Order1a, "1a", "порядок 1a"},
    {S44Order::Order1b, "1b", "порядок 1b"},
    {S44Order::Order2, "2", "порядок 2"},
};
} // namespace

std::string S44OrderKey(S44Order order) {
    for (const OrderNames& n : kOrderNames) {
        if (n.order == order) {
            return n.key;
        }
    }
    return {};
}

// The match is exact: "1A" gives none.
std::optional<S44Order> S44OrderFromKey(std::string_view key) {
    for (const OrderNames& n : kOrderNames) {
        if (key == n.key) {
            return n.order;
        }
    }
    return std::nullopt;
}

std::string S44OrderName(S44Order order) {
    for (const OrderNames& n : kOrderNames) {
        if (n.order == order) {
            return n.name;
        }
    }
    return {};
}

// The fixed part and the part that grows with depth add as squares: for Order1a at 20 m, 0.013 ·
// 20 = 0.26, and sqrt(0.25 + 0.0676) is about 0.56 m.
double S44Tvu(S44Order order, double depth) {
    const S44Coefficients c = S44Of(order);
    return std::sqrt(c.a * c.a + (c.b * depth) * (c.b * depth));
}

CrossingReport CompareCrossings(const std::vector<CrossSounding>& soundings, double radius, S44Order order) {
    // The nearest pair of each two lines. Soundings are sorted into squares a radius wide, so each is
    // held only against those of its own and the eight neighbouring squares: a long exercise lays one a
    // tick, and all pairs of them would be a freeze.
    const double cell = radius > 0 ? radius : 1;
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> squares;
    // floor keeps the squares equally wide below zero: with a cell of 10, x = -3 falls in square
    // -1, where a plain cast would put it in square 0 together with x = 3.
    const auto square = [cell](PointD at) {
        return std::make_pair(static_cast<std::int64_t>(std::floor(at.x / cell)),
                              static_cast<std::int64_t>(std::floor(at.y / cell)));
    };
    for (std::size_t i = 0; i < soundings.size(); ++i) {
        // A position that is not finite has no square, and casting it to an integer would be
        // undefined.
        if (std::isfinite(soundings[i].at.x) && std::isfinite(soundings[i].at.y)) {
            squares[square(soundings[i].at)].push_back(i);
        }
    }
    // Keyed by the two line numbers, smaller first; the value holds the distance and the indices
    // of the two soundings.
    std::map<std::pair<std::int32_t, std::int32_t>, std::pair<double, std::pair<std::size_t, std::size_t>>>
        nearest;
    for (const auto& [here, members] : squares) {
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                const auto there = squares.find({here.first + dx, here.second + dy});
                if (there == squares.end()) {
                    continue;
                }
                for (const std::size_t i : members) {
                    for (const std::size_t j : there->second) {
                        // Each pair once: from the one listed first.
                        if (j <= i) {
                            continue;
                        }
                        const CrossSounding& s = soundings[i];
                        const CrossSounding& t = soundings[j];
                        if (s.line == t.line) {
                            continue;
                        }
                        const double d = std::hypot(s.at.x - t.at.x, s.at.y - t.at.y);
                        // A pair exactly a radius apart still counts.
                        if (d > radius) {
                            continue;
                        }
                        const bool sFirst = s.line < t.line;
                        const auto key =
                            sFirst ? std::make_pair(s.line, t.line) : std::make_pair(t.line, s.line);
                        // The indices are swapped together with the line numbers, so that depthA
                        // below belongs to lineA.
                        const auto pair = sFirst ? std::make_pair(i, j) : std::make_pair(j, i);
                        const auto found = nearest.find(key);
                        // Ties go to the pair laid first, whatever order the squares are visited in.
                        if (found == nearest.end() || d < found->second.first ||
                            (d == found->second.first &&
                             std::minmax(pair.first, pair.second) <
                                 std::minmax(found->second.second.first, found->second.second.second))) {
                            nearest[key] = {d, pair};
                        }
                    }
                }
            }
        }
    }
    CrossingReport report;
    int within = 0;
    // The map iterates by key, which puts the report in order of line pair.
    for (const auto& [lines, best] : nearest) {
        const CrossSounding& a = soundings[best.second.first];
        const CrossSounding& b = soundings[best.second.second];
        Crossing c;
        c.lineA = lines.first;
        c.lineB = lines.second;
        c.at = {(a.at.x + b.at.x) / 2, (a.at.y + b.at.y) / 2};
        c.depthA = a.depth;
        c.depthB = b.depth;
        c.difference = std::fabs(a.depth - b.depth);
        // For Order1a, depths of 10 and 10.6 m have a mean of 10.3 m and an allowance of about
        // 0.52 m, so their difference of 0.6 m is out.
        c.allowed = S44Tvu(order, (a.depth + b.depth) / 2);
        c.within = c.difference <= c.allowed;
        within += c.within ? 1 : 0;
        report.crossings.push_back(c);
    }
    // Without crossings the report keeps its defaults, a share of 0 and not passed, and nothing is
    // divided by zero.
    if (!report.crossings.empty()) {
        report.shareWithin = 100.0 * within / double(report.crossings.size());
        report.passed = within == int(report.crossings.size());
    }
    return report;
}

namespace {

// The foot of p is clamped to the segment, so beyond an end the distance is to that end: from (13,
// 4) to the segment (0, 0)–(10, 0), t = 1.3 becomes 1 and the result is 5. A segment without
// length is measured as the point a.
double SegmentDistance(PointD p, PointD a, PointD b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    double t = squared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Whether c lies on the way on from a through b, without turning back.
bool GoesOnStraight(PointD a, PointD b, PointD c) {
    // Against the product of the two lengths the cross product is the sine of the angle, so the
    // tolerance does not depend on how long the stretches are. Repeated positions give zero in
    // both tests and count as straight.
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const double onward = (b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y);
    return std::fabs(cross) <= 1e-9 * std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - a.x, c.y - a.y) &&
           onward >= 0;
}

// Squares whose centres lie within a distance of segments.
class Grid {
public:
    Grid(double left, double top, double right, double bottom, double side) {
        constexpr double kMostSquares = 4e6;
        const double width = right - left;
        const double height = bottom - top;
        // The square grows when the area would need too many: 10000 by 10000 with a side of 1
        // gives sqrt(1e8 / 4e6) = 5. The last bound keeps the divisions below from meeting a zero
        // side.
        m_side = std::max({side, std::sqrt(width * height / kMostSquares), 1e-9});
        m_left = left;
        m_top = top;
        // The extra column and row give the far edge a square, and leave at least one when the
        // width or height is zero.
        m_columns = static_cast<std::size_t>(std::ceil(width / m_side)) + 1;
        m_rows = static_cast<std::size_t>(std::ceil(height / m_side)) + 1;
        m_marks.assign(m_columns * m_rows, 0);
    }

    void Mark(PointD a, PointD b, double distance, std::uint8_t bit) {
        const auto column = [this](double x) {
            return static_cast<std::ptrdiff_t>(std::floor((x - m_left) / m_side));
        };
        const auto row = [this](double y) {
            return static_cast<std::ptrdiff_t>(std::floor((y - m_top) / m_side));
        };
        // Only squares in the segment's box, widened by the distance and cut to the grid, are
        // tested. A box wholly outside leaves an empty range, so the loops do nothing.
        const std::ptrdiff_t c0 = std::max<std::ptrdiff_t>(column(std::min(a.x, b.x) - distance), 0);
        const std::ptrdiff_t c1 =
            std::min<std::ptrdiff_t>(column(std::max(a.x, b.x) + distance), std::ptrdiff_t(m_columns) - 1);
        const std::ptrdiff_t r0 = std::max<std::ptrdiff_t>(row(std::min(a.y, b.y) - distance), 0);
        const std::ptrdiff_t r1 =
            std::min<std::ptrdiff_t>(row(std::max(a.y, b.y) + distance), std::ptrdiff_t(m_rows) - 1);
        for (std::ptrdiff_t r = r0; r <= r1; ++r) {
            for (std::ptrdiff_t c = c0; c <= c1; ++c) {
                std::uint8_t& mark = m_marks[std::size_t(r) * m_columns + std::size_t(c)];
                // A square that already has the bit skips the distance, which saves work where
                // stretches overlap.
                if ((mark & bit) == 0 &&
                    SegmentDistance({m_left + (double(c) + 0.5) * m_side, m_top + (double(r) + 0.5) * m_side},
                                    a, b) <= distance) {
                    mark |= bit;
                }
            }
        }
    }

    // Squares with every one of the bits, and with the first alone.
    std::pair<std::size_t, std::size_t> Count(std::uint8_t both, std::uint8_t first) const {
        std::size_t all = 0;
        std::size_t some = 0;
        for (const std::uint8_t mark : m_marks) {
            all += (mark & both) == both ? 1 : 0;
            some += (mark & first) == first ? 1 : 0;
        }
        return {all, some};
    }

private:
    double m_left = 0;
    double m_top = 0;
    double m_side = 1;
    std::size_t m_columns = 0;
    std::size_t m_rows = 0;
    std::vector<std::uint8_t> m_marks;
};

} // namespace

// Compares the lines two by two: parallel lines at x = 0, 50 and 150 lie 50, 150 and 100 apart,
// which gives 50.
std::optional<double> PlanSpacing(const SurveyPlan& plan) {
    std::optional<double> least;
    for (std::size_t i = 0; i < plan.lines.size(); ++i) {
        const PlannedLine& a = plan.lines[i];
        const double ax = a.end.x - a.start.x;
        const double ay = a.end.y - a.start.y;
        const double alength = std::hypot(ax, ay);
        if (!(alength > 0)) {
            continue;
        }
        for (std::size_t j = i + 1; j < plan.lines.size(); ++j) {
            const PlannedLine& b = plan.lines[j];
            const double bx = b.end.x - b.start.x;
            const double by = b.end.y - b.start.y;
            const double blength = std::hypot(bx, by);
            // The cross product over both lengths is the sine of the angle between the lines, so
            // lines run in opposite directions count as parallel too.
            if (!(blength > 0) || std::fabs(ax * by - ay * bx) > 1e-9 * alength * blength) {
                continue;
            }
            const double apart =
                std::fabs((b.start.x - a.start.x) * ay - (b.start.y - a.start.y) * ax) / alength;
            // Two pieces of one straight line are about 0 apart and must not become the spacing.
            if (apart > 1e-9 && (!least || apart < *least)) {
                least = apart;
            }
        }
    }
    return least;
}

double AreaCoverage(const std::vector<std::vector<PointD>>& tracks, const SurveyPlan& plan, double spacing) {
    if (plan.lines.empty() || !(spacing > 0) || !std::isfinite(spacing)) {
        return 0;
    }
    const double reach = spacing / 2;
    double left = plan.lines[0].start.x;
    double right = left;
    double top = plan.lines[0].start.y;
    double bottom = top;
    for (const PlannedLine& line : plan.lines) {
        left = std::min({left, line.start.x, line.end.x});
        right = std::max({right, line.start.x, line.end.x});
        top = std::min({top, line.start.y, line.end.y});
        bottom = std::max({bottom, line.start.y, line.end.y});
    }
    constexpr std::uint8_t kPlanned = 1;
    constexpr std::uint8_t kSwept = 2;
    // The box is widened by the reach on each side, so the strips around the outermost lines fit
    // in it.
    Grid grid(left - reach, top - reach, right + reach, bottom + reach, spacing / 20);
    for (const PlannedLine& line : plan.lines) {
        grid.Mark(line.start, line.end, reach, kPlanned);
    }
    for (const std::vector<PointD>& track : tracks) {
        if (track.empty()) {
            continue;
        }
        // A run on one course is one straight stretch, however many ticks it took.
        std::size_t from = 0;
        // Merging straight stretches spares Mark a pass over nearly the same squares for each
        // tick. At a turn the last position of the old stretch also starts the new one, leaving no
        // gap.
        for (std::size_t k = 2; k < track.size(); ++k) {
            if (!GoesOnStraight(track[from], track[k - 1], track[k])) {
                grid.Mark(track[from], track[k - 1], reach, kSwept);
                from = k - 1;
            }
        }
        // Marks the stretch still open at the end; a track of a single position is marked as a
        // disc around it.
        grid.Mark(track[from], track.back(), reach, kSwept);
    }
    // A swept square counts only if it is planned as well, so sailing outside the plan cannot
    // raise the share.
    const auto [swept, planned] = grid.Count(kPlanned | kSwept, kPlanned);
    return planned > 0 ? 100.0 * double(swept) / double(planned) : 0;
}

} // namespace SurveyRules
