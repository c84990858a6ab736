#pragma once

// The tide over a sea bed: the water's height above the chart's datum, which every sounding reads on
// top of the bed's depth and which the debrief takes off again to compare soundings laid at different
// times. Either a mean level with up to two harmonic constituents, or a curve of heights read from a
// tide table or gauge, joined by straight lines and held at its ends.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace SurveyRules {

struct TideConstituent {
    double amplitude = 0; // metres
    double periodHours = 0;
    double phaseDegrees = 0; // the constituent's high water comes phase/360 of a period after hour 0
    friend bool operator==(const TideConstituent&, const TideConstituent&) = default;
};

struct TidePoint {
    double hours = 0;  // on the tide's own clock
    double height = 0; // metres
    friend bool operator==(const TidePoint&, const TidePoint&) = default;
};

struct Tide {
    double meanLevel = 0; // metres; with constituents
    std::vector<TideConstituent> constituents;
    std::vector<TidePoint> curve; // by hours, strictly rising; when not empty it is the tide
    double startHours = 0;        // the exercise's start on the tide's clock

    static constexpr std::size_t kConstituents = 2;

    // The height at the exercise's time: ticks run so far, a second each.
    double Height(std::int64_t ticks) const;
    // The lowest and highest height over the exercise's first ticks, at whole ticks (every one up to a
    // million, evenly spread beyond).
    std::pair<double, double> Range(std::int64_t ticks) const;

    friend bool operator==(const Tide&, const Tide&) = default;
};

} // namespace SurveyRules
