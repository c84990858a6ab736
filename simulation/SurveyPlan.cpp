#include "SurveyPlan.h"

#include <cmath>

namespace SurveyRules {

const PlannedLine* SurveyPlan::Find(std::int32_t number) const {
    for (const PlannedLine& line : lines) {
        if (line.number == number) {
            return &line;
        }
    }
    return nullptr;
}

SurveyPlan GeneratePlan(const PlanPattern& pattern) {
    SurveyPlan plan;
    const double dx = pattern.end.x - pattern.start.x;
    const double dy = pattern.end.y - pattern.start.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0) || pattern.count < 1) {
        return plan;
    }
    // The chart's y axis points down, so the right of a direction (dx, dy) as the chart shows it is
    // (-dy, dx): facing up the sheet, (0, -1), the right is (1, 0).
    const double sign = pattern.side == PlanSide::Right ? 1 : -1;
    const double nx = -dy / length * sign;
    const double ny = dx / length * sign;
    plan.lines.reserve(static_cast<std::size_t>(pattern.count));
    for (std::int32_t i = 0; i < pattern.count; ++i) {
        const double offset = pattern.spacing * i;
        PlannedLine line;
        // Numbers wrap as the line field's do.
        line.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern.first) +
                                                static_cast<std::uint32_t>(i));
        line.start = {pattern.start.x + nx * offset, pattern.start.y + ny * offset};
        line.end = {pattern.end.x + nx * offset, pattern.end.y + ny * offset};
        line.tolerance = pattern.tolerance;
        line.interval = pattern.interval;
        plan.lines.push_back(line);
    }
    return plan;
}

} // namespace SurveyRules
