/*
 * Splits the vessel's offset from the line's start into a part along the line and a part across
 * it, then steers for a point further along.
 */
#include "Guidance.h"

#include <algorithm>
#include <cmath>

namespace SurveyRules {

namespace {

constexpr double kDegrees = 180 / 3.14159265358979323846;

// The compass course of a direction on the chart: 0 up, 90 right.
double CourseOf(double dx, double dy) {
    // Left, (-1, 0), comes out of atan2 as -90 degrees and wraps to 270.
    const double course = std::atan2(dx, -dy) * kDegrees;
    return course < 0 ? course + 360 : course;
}

} // namespace

std::optional<Guidance> Guide(const PlannedLine& line, PointD position,
                              std::optional<std::int64_t> ticksSinceFix) {
    const double dx = line.end.x - line.start.x;
    const double dy = line.end.y - line.start.y;
    const double length = std::hypot(dx, dy);
    // The negated test turns away a NaN length as well as zero, ahead of the divisions.
    if (!(length > 0)) {
        return std::nullopt;
    }
    const double ux = dx / length;
    const double uy = dy / length;
    const double vx = position.x - line.start.x;
    const double vy = position.y - line.start.y;
    Guidance g;
    // With y down the chart, the right of (ux, uy) is (-uy, ux).
    g.crossTrack = -vx * uy + vy * ux;
    const double along = vx * ux + vy * uy;
    g.toEnd = length - along;
    g.lineCourse = CourseOf(dx, dy);
    // The floor keeps the aim ahead of the foot at zero tolerance. With tolerance 5 the aim is 15
    // units ahead, so a vessel 15 off the line cuts back at 45 degrees.
    const double ahead = 3 * std::max(line.tolerance, 1e-9);
    const double aimX = line.start.x + (along + ahead) * ux;
    const double aimY = line.start.y + (along + ahead) * uy;
    g.steer = CourseOf(aimX - position.x, aimY - position.y);
    if (line.interval && ticksSinceFix) {
        g.ticksToFix = std::max<std::int64_t>(0, *line.interval - *ticksSinceFix);
    }
    return g;
}

} // namespace SurveyRules
