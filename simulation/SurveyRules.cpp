#include "SurveyRules.h"

#include <algorithm>
#include <cmath>

namespace SurveyRules {

namespace {

// long double is the x87 80-bit format on this platform.
using Extended = long double;
constexpr Extended kPiOver180 = 3.14159265358979323846264338327950288L / 180.0L;

// Closer than this, two fix centres differ only by the rounding of their texts: a bearing between
// them is noise.
constexpr double kCoincident = 1e-3;

} // namespace

double CourseFromDial(double dialValue, double course) {
    if (dialValue < 0) {
        course = std::fabs(dialValue);
    }
    if (dialValue > 0) {
        course = 360 - dialValue;
    }
    return course;
}

PointF MotionStep(PointF position, double course, float speed) {
    const double r = static_cast<double>(static_cast<Extended>(course) * kPiOver180);
    const Extended sine = std::sin(static_cast<Extended>(r));
    const Extended cosine = std::cos(static_cast<Extended>(r));
    return {static_cast<float>(sine * speed + position.x), static_cast<float>(position.y - cosine * speed)};
}

double SoundingDistance(PointD marker, PointD anchor) {
    return static_cast<double>(
        std::hypot(static_cast<Extended>(marker.x - anchor.x), static_cast<Extended>(marker.y - anchor.y)));
}

PointD DepthPlace(PointF marker, PointF sheet) {
    constexpr double kDepthOffset = 10;
    return {static_cast<double>(marker.x) + kDepthOffset - static_cast<double>(sheet.x),
            static_cast<double>(marker.y) - static_cast<double>(sheet.y)};
}

bool SoundingDue(double sum, bool sonar) {
    constexpr double kSoundingDistance = 300;
    return sum > kSoundingDistance && sonar;
}

PointD MarkerCentre(PointF position, float width, float height) {
    return {static_cast<double>(width) / 2 + static_cast<double>(position.x),
            static_cast<double>(height) / 2 + static_cast<double>(position.y)};
}

PointD MarkCentre(PointD corner, float side) {
    return {static_cast<double>(side) / 2 + corner.x, static_cast<double>(side) / 2 + corner.y};
}

float TrackRotation(PointD fix, PointD previous, float markerRotation, bool turnedSincePrevious) {
    const double dx = previous.x - fix.x;
    const double dy = previous.y - fix.y;
    // Along an unchanged course the previous fix lies straight astern, off the marker's line only by
    // rounding, so the marker's rotation is the line's. Any turn since may have moved the vessel off
    // that line, by however little: then only the bearing joins the fixes.
    if (!turnedSincePrevious || std::hypot(dx, dy) <= kCoincident) {
        return markerRotation;
    }
    // A line turned by t draws from its pivot in the screen direction (-sin t, cos t).
    constexpr double kDegrees = 180 / 3.14159265358979323846;
    const double bearing = std::atan2(-dx, dy) * kDegrees;
    return static_cast<float>(bearing < 0 ? bearing + 360 : bearing);
}

float TrackLength(PointD fix, PointD previous) {
    return static_cast<float>(
        std::hypot(static_cast<Extended>(previous.x - fix.x), static_cast<Extended>(previous.y - fix.y)));
}

std::int32_t WrappingIncrement(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

} // namespace SurveyRules
