#pragma once

// The survey's arithmetic as plain functions over plain values, so it can be checked without a window.
// Positions of components are floats, the exercise's own coordinates doubles; sums run in at least
// double precision (the motion step and distances in the x87 extended format) and are rounded once,
// when stored back.

#include <cstdint>

namespace SurveyRules {

constexpr float kNumberOffset = 10;  // a fix number stands this far right of the fix centre
constexpr float kCaptionOffset = 15; // a line caption stands this far below the fix centre
constexpr float kFixMarkSize = 20;

struct PointD {
    double x = 0;
    double y = 0;
    friend bool operator==(const PointD&, const PointD&) = default;
};

struct PointF {
    float x = 0;
    float y = 0;
    friend bool operator==(const PointF&, const PointF&) = default;
};

// The dial counts counter-clockwise from the top and the course clockwise. At exactly 0 the course
// keeps its previous value.
double CourseFromDial(double dialValue, double course);

// Where one tick at the given speed takes the marker's box corner along the course (0 up the screen,
// clockwise).
PointF MotionStep(PointF position, double course, float speed);

// The distance that a tick adds to the sounding sum: from the marker's corner (chart coordinates) to
// the sounding anchor (tracing coordinates), so it carries the sheet's offset.
double SoundingDistance(PointD marker, PointD anchor);

// Where a depth is laid on the tracing for the marker's box corner: 10 units right of it, in the
// tracing's coordinates (the sheet's position taken off). It is also the next sounding anchor.
PointD DepthPlace(PointF marker, PointF sheet);

// Whether the distance sum of a tick calls for an automatic sounding.
bool SoundingDue(double sum, bool sonar);

// The centre of the marker's box; a fix mark's corner goes there.
PointD MarkerCentre(PointF position, float width, float height);
// The centre of a fix mark whose box of the given side has its corner at corner.
PointD MarkCentre(PointD corner, float side);

// The rotation of the track line drawn from the newest fix back to the previous one. When the course
// has not changed since the previous fix this is the marker's rotation, kept exactly; after a turn it
// is the bearing to the previous fix, so the line still joins the two. Fixes closer than 0.001 keep
// the marker's rotation, as a bearing between them would be noise.
float TrackRotation(PointD fix, PointD previous, float markerRotation, bool turnedSincePrevious);

// The distance between two fix centres, as a track line's height.
float TrackLength(PointD fix, PointD previous);

// The next whole number, wrapping as 32-bit values do.
std::int32_t WrappingIncrement(std::int32_t value);

} // namespace SurveyRules
