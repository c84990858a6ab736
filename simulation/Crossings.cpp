#include "Crossings.h"

#include <cmath>
#include <map>
#include <utility>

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
    return {1.0, 0.023};
}

double S44Tvu(S44Order order, double depth) {
    const S44Coefficients c = S44Of(order);
    return std::sqrt(c.a * c.a + (c.b * depth) * (c.b * depth));
}

CrossingReport CompareCrossings(const std::vector<CrossSounding>& soundings, double radius, S44Order order) {
    // The nearest pair of each two lines; a plain search over the pairs, which a debrief's few
    // thousand soundings afford.
    std::map<std::pair<std::int32_t, std::int32_t>, std::pair<double, std::pair<std::size_t, std::size_t>>>
        nearest;
    for (std::size_t i = 0; i < soundings.size(); ++i) {
        for (std::size_t j = i + 1; j < soundings.size(); ++j) {
            const CrossSounding& s = soundings[i];
            const CrossSounding& t = soundings[j];
            if (s.line == t.line) {
                continue;
            }
            const double d = std::hypot(s.at.x - t.at.x, s.at.y - t.at.y);
            if (d > radius) {
                continue;
            }
            const bool sFirst = s.line < t.line;
            const auto key = sFirst ? std::make_pair(s.line, t.line) : std::make_pair(t.line, s.line);
            const auto pair = sFirst ? std::make_pair(i, j) : std::make_pair(j, i);
            const auto found = nearest.find(key);
            if (found == nearest.end() || d < found->second.first) {
                nearest[key] = {d, pair};
            }
        }
    }
    CrossingReport report;
    int within = 0;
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
        c.allowed = S44Tvu(order, (a.depth + b.depth) / 2);
        c.within = c.difference <= c.allowed;
        within += c.within ? 1 : 0;
        report.crossings.push_back(c);
    }
    if (!report.crossings.empty()) {
        report.shareWithin = 100.0 * within / double(report.crossings.size());
        report.passed = within == int(report.crossings.size());
    }
    return report;
}

} // namespace SurveyRules
