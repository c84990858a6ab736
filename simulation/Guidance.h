#pragma once

// What a helmsman needs to keep a planned line: how far off it the vessel is and to which side, how far
// is left to its end, the course that brings the vessel back onto it, and how long until the next fix
// is due. Chart units throughout, y growing down the chart, courses as the compass reads them.

#include "SurveyPlan.h"

#include <cstdint>
#include <optional>

namespace SurveyRules {

struct Guidance {
    double crossTrack = 0; // off the line; positive to its right, seen from its start towards its end
    double toEnd = 0;      // along the line, from the vessel's foot on it to the end; negative past it
    double lineCourse = 0; // the line's own course, start to end
    double steer = 0;      // the course that closes on the line ahead
    std::optional<std::int64_t> ticksToFix; // with a planned interval: until the next fix is due
};

// A vessel at position; ticksSinceFix counts from the line's last fix (nothing before its first).
// Off the line the course to steer cuts back towards it, more steeply the further off: towards the point
// on the line three tolerances ahead of the vessel's foot. A line of no length has no course: nothing.
std::optional<Guidance> Guide(const PlannedLine& line, PointD position,
                              std::optional<std::int64_t> ticksSinceFix);

} // namespace SurveyRules
