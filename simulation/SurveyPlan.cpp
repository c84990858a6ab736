#include "SurveyPlan.h"

#include <cmath>

namespace SurveyRules {

namespace {
constexpr double kDegrees = 180 / 3.14159265358979323846;
}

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
    const double angle = pattern.crossAngle / kDegrees;
    const double sine = std::sin(angle);
    if (pattern.crossCount < 1 || !(pattern.spacing > 0) || !(pattern.crossAngle > 0) ||
        !(pattern.crossAngle < 180) || !(sine > 0)) {
        return plan;
    }
    // Along the base line (ux, uy) and across towards the parallels (nx, ny), a cross line runs
    // (cos, sin): it meets the first line at `along` and leaves the pattern's strip, half a spacing
    // beyond either outer line, after (width + spacing) / sin of its length.
    const double ux = dx / length;
    const double uy = dy / length;
    const double cx = ux * std::cos(angle) + nx * sine;
    const double cy = uy * std::cos(angle) + ny * sine;
    const double width = pattern.spacing * (pattern.count - 1);
    const double before = pattern.spacing / 2 / sine;
    const double after = (width + pattern.spacing / 2) / sine;
    // Centred: the middle of the middle cross line lies over the middle of the pattern.
    const double middle = length / 2 - width / 2 * std::cos(angle) / sine;
    for (std::int32_t k = 0; k < pattern.crossCount; ++k) {
        const double along = middle + (k - (pattern.crossCount - 1) / 2.0) * pattern.crossSpacing;
        const PointD meets{pattern.start.x + ux * along, pattern.start.y + uy * along};
        PlannedLine line;
        line.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(pattern.first) +
                                                static_cast<std::uint32_t>(pattern.count) +
                                                static_cast<std::uint32_t>(k));
        line.start = {meets.x - cx * before, meets.y - cy * before};
        line.end = {meets.x + cx * after, meets.y + cy * after};
        line.tolerance = pattern.tolerance;
        line.interval = pattern.interval;
        plan.lines.push_back(line);
    }
    return plan;
}

} // namespace SurveyRules
