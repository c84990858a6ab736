/*
 * Gives the tide's height at a tick of the exercise and its extremes over a run of ticks. Height
 * puts the tick on the tide's clock, then reads the curve or, when that is empty, sums the
 * constituents on the mean level. Range calls Height for tick 0 and up to a million later ones.
 */
#include "Tide.h"

#include <algorithm>
#include <cmath>

namespace SurveyRules {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSecondsAnHour = 3600;

} // namespace

double Tide::Height(std::int64_t ticks) const {
    const double hours = startHours + double(ticks) / kSecondsAnHour;
    if (!curve.empty()) {
        if (hours <= curve.front().hours) {
            return curve.front().height;
        }
        if (hours >= curve.back().hours) {
            return curve.back().height;
        }
        // The returns above leave hours strictly inside the curve, so both neighbours exist and
        // their hours differ. Between (0, 1) and (6, 4), hour 2 gives 1 + 3 * 2 / 6 = 2.
        const auto after = std::upper_bound(curve.begin(), curve.end(), hours,
                                            [](double h, const TidePoint& p) { return h < p.hours; });
        const TidePoint& b = *after;
        const TidePoint& a = *(after - 1);
        return a.height + (b.height - a.height) * (hours - a.hours) / (b.hours - a.hours);
    }
    double height = meanLevel;
    for (const TideConstituent& c : constituents) {
        height += c.amplitude * std::cos(2 * kPi * hours / c.periodHours - c.phaseDegrees * kPi / 180);
    }
    return height;
}

std::pair<double, double> Tide::Range(std::int64_t ticks) const {
    constexpr std::int64_t kSamples = 1000000;
    const std::int64_t last = std::max<std::int64_t>(ticks, 0);
    double low = Height(0);
    double high = low;
    const std::int64_t samples = std::min(last, kSamples);
    for (std::int64_t i = 1; i <= samples; ++i) {
        // For 3000000 ticks, i = 1 reads tick 3 and the last i reads tick 3000000.
        const double h =
            Height(samples == last ? i : std::int64_t(double(last) * double(i) / double(samples)));
        low = std::min(low, h);
        high = std::max(high, h);
    }
    return {low, high};
}

} // namespace SurveyRules
