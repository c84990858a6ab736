#pragma once

// Where survey lines cross, their depths held against each other and against the total vertical
// uncertainty that IHO S-44 (6th edition) allows for the order of survey: TVU = sqrt(a² + (b·d)²) at
// depth d, with a and b of the order. Two soundings of different lines within a radius of one another
// are the line pair's candidates, and the nearest pair is its crossing.

#include "SurveyPlan.h"
#include "SurveyRules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SurveyRules {

struct S44Coefficients {
    double a = 0; // metres
    double b = 0; // of the depth
};

S44Coefficients S44Of(S44Order order);
// The order as files name it ("exclusive", "special", "1a", "1b", "2"), and back; none for another text.
std::string S44OrderKey(S44Order order);
std::optional<S44Order> S44OrderFromKey(std::string_view key);
// As the debrief names it: "исключительный порядок", "специальный порядок", "порядок 1a"…
std::string S44OrderName(S44Order order);
// The total vertical uncertainty allowed at depth metres.
double S44Tvu(S44Order order, double depth);

struct CrossSounding {
    std::int32_t line = 0;
    PointD at; // metres on the ground
    double depth = 0;
};

struct Crossing {
    std::int32_t lineA = 0; // the smaller line number
    std::int32_t lineB = 0;
    PointD at; // halfway between the two soundings
    double depthA = 0;
    double depthB = 0;
    double difference = 0; // |depthA - depthB|
    double allowed = 0;    // TVU at their mean depth
    bool within = false;
};

struct CrossingReport {
    std::vector<Crossing> crossings; // by line pair
    double shareWithin = 0;          // per cent; 0 without crossings
    bool passed = false;             // every crossing within, and at least one
};

// radius in the soundings' metres.
CrossingReport CompareCrossings(const std::vector<CrossSounding>& soundings, double radius, S44Order order);

// The plan's line spacing: the least distance between two parallel planned lines; none without two.
std::optional<double> PlanSpacing(const SurveyPlan& plan);

// The share, in per cent, of the plan's area that the tracks swept: the area is every place within half
// a spacing of a planned line, and a place is swept when a track (positions joined in order) passed
// within half a spacing of it. Worked on a grid of squares a twentieth of the spacing wide (coarser
// when the plan is so large that it would pass four million squares), each counted by its centre.
// 0 without area.
double AreaCoverage(const std::vector<std::vector<PointD>>& tracks, const SurveyPlan& plan, double spacing);

} // namespace SurveyRules
