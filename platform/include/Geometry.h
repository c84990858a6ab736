#pragma once

#include <algorithm>
#include <cmath>

// Small value types for positions and sizes in logical units. Components keep single precision;
// transforms compose in double so that nesting adds no rounding of its own.

// Degrees to radians, for every angle the platform and its tests turn.
constexpr double DegToRad(double degrees) {
    return degrees * (3.14159265358979323846 / 180.0);
}
constexpr double RadToDeg(double radians) {
    return radians * (180.0 / 3.14159265358979323846);
}

struct TPointF {
    float X = 0;
    float Y = 0;
    friend bool operator==(TPointF, TPointF) = default;
};

struct TRectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;

    float Width() const { return Right - Left; }
    float Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool IntersectsWith(const TRectF& r) const {
        return Left < r.Right && r.Left < Right && Top < r.Bottom && r.Top < Bottom;
    }
    TRectF Inflated(float d) const { return {Left - d, Top - d, Right + d, Bottom + d}; }
    TRectF United(const TRectF& r) const {
        if (IsEmpty()) {
            return r;
        }
        if (r.IsEmpty()) {
            return *this;
        }
        return {std::min(Left, r.Left), std::min(Top, r.Top), std::max(Right, r.Right),
                std::max(Bottom, r.Bottom)};
    }
    friend bool operator==(const TRectF&, const TRectF&) = default;
};

// Margins of an aligned control: the space kept free between it and what it is aligned to.
struct TBounds {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
};

// A 2D affine map, p' = (m11 x + m21 y + dx, m12 x + m22 y + dy), as Qt's QTransform lays it out.
struct TTransform {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    static TTransform Translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

    // Positive degrees turn clockwise on screen, since y grows downwards: a local point (a, b) maps to
    // (a cos t - b sin t, a sin t + b cos t).
    static TTransform Rotation(double degrees) {
        const double t = DegToRad(degrees);
        const double c = std::cos(t);
        const double s = std::sin(t);
        return {c, s, -s, c, 0, 0};
    }

    // Applies `inner` first, then this.
    TTransform operator*(const TTransform& inner) const {
        return {m11 * inner.m11 + m21 * inner.m12,    m12 * inner.m11 + m22 * inner.m12,
                m11 * inner.m21 + m21 * inner.m22,    m12 * inner.m21 + m22 * inner.m22,
                m11 * inner.dx + m21 * inner.dy + dx, m12 * inner.dx + m22 * inner.dy + dy};
    }

    void Map(double x, double y, double& outX, double& outY) const {
        outX = m11 * x + m21 * y + dx;
        outY = m12 * x + m22 * y + dy;
    }

    TRectF MapBounds(const TRectF& r) const {
        double xs[4];
        double ys[4];
        Map(r.Left, r.Top, xs[0], ys[0]);
        Map(r.Right, r.Top, xs[1], ys[1]);
        Map(r.Left, r.Bottom, xs[2], ys[2]);
        Map(r.Right, r.Bottom, xs[3], ys[3]);
        return {float(*std::min_element(xs, xs + 4)), float(*std::min_element(ys, ys + 4)),
                float(*std::max_element(xs, xs + 4)), float(*std::max_element(ys, ys + 4))};
    }
};
