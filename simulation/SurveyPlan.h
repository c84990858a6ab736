#pragma once

// The instructor's plan: numbered lines the trainee is meant to run, each from a start to an end point
// in chart coordinates, with the distance off it that still counts as on the line and, optionally, the
// number of ticks meant between fixes.

#include "GroundFrame.h"
#include "SurveyRules.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace SurveyRules {

struct PlannedLine {
    static constexpr double kDefaultTolerance = 10;

    std::int32_t number = 1;
    PointD start;
    PointD end;
    double tolerance = kDefaultTolerance;
    std::optional<std::int32_t> interval; // ticks meant between two fixes

    friend bool operator==(const PlannedLine&, const PlannedLine&) = default;
};

// The orders of survey of IHO S-44 (6th edition), strictest first.
enum class S44Order : std::uint8_t { Exclusive, Special, Order1a, Order1b, Order2 };

struct SurveyPlan {
    static constexpr double kDefaultPassWithin = 95;
    static constexpr double kDefaultCrossRadius = 25;

    std::vector<PlannedLine> lines;
    // A line passes when at least this share of its positions, in per cent, lies within its tolerance
    // (and, with a planned interval, every fix interval is within a tenth of it).
    double passWithin = kDefaultPassWithin;
    // Where its chart lies on the ground, when the plan says; the exercise's own frame otherwise.
    std::optional<GroundFrame> ground;
    // The order of survey the lines' depths are held to where they cross; with none, the debrief
    // compares no crossings. Soundings of two lines are taken to meet within crossRadius metres.
    std::optional<S44Order> order;
    double crossRadius = kDefaultCrossRadius;

    // The planned line with this number; null when there is none.
    const PlannedLine* Find(std::int32_t number) const;

    friend bool operator==(const SurveyPlan&, const SurveyPlan&) = default;
};

enum class PlanSide : std::uint8_t { Left, Right };

// The usual pattern: the base line and parallels to it at equal spacing, all to one side of it as seen
// looking from its start to its end on the chart, numbered on from the first number.
struct PlanPattern {
    PointD start;
    PointD end;
    double spacing = 50;
    std::int32_t count = 1;
    PlanSide side = PlanSide::Right;
    double tolerance = PlannedLine::kDefaultTolerance;
    std::optional<std::int32_t> interval;
    std::int32_t first = 1;
    // Cross lines, run across the parallels to check their depths where they meet: how many, their
    // angle to the base line in degrees (turning towards the parallels' side; 90 is square across),
    // and how far apart, measured along the base line. They are centred on the pattern, reach half a
    // spacing beyond its outer lines, and are numbered on after the parallels.
    std::int32_t crossCount = 0;
    double crossAngle = 90;
    double crossSpacing = 100;
};

// The pattern's lines. A base line of no length has no side, so it gives no plan at all, and neither
// does a count below 1. Cross lines need an angle strictly between 0 and 180 degrees and a spacing of
// the parallels above 0; without them the plan has none.
SurveyPlan GeneratePlan(const PlanPattern& pattern);

} // namespace SurveyRules
