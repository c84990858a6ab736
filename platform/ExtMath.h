#pragma once

#include <cmath>

// Extended-precision arithmetic for the motion and distance sums: long double is the x87 80-bit
// format on this platform, so results are rounded once, when stored back into a double or a float.
using Extended = long double;

inline constexpr Extended kPiOver180 = 3.14159265358979323846264338327950288L / 180.0L;

inline Extended ExtSin(Extended x) {
    return std::sin(x);
}
inline Extended ExtCos(Extended x) {
    return std::cos(x);
}
inline Extended ExtHypot(Extended x, Extended y) {
    return std::hypot(x, y);
}
inline Extended ExtSqrt(Extended x) {
    return std::sqrt(x);
}
