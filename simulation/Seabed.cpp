#include "Seabed.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace SurveyRules {

namespace {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: the same numbers from a seed on every machine and library, which the standard
// distributions do not promise.
class Numbers {
public:
    explicit Numbers(std::uint64_t seed) : m_state(seed) {}
    double Between(double low, double high) {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
        z ^= z >> 31U;
        return low + (high - low) * double(z >> 11U) / double(1ULL << 53U);
    }

private:
    std::uint64_t m_state;
};

} // namespace

SeabedParameters SeabedParameters::FromSeed(std::uint64_t seed) {
    // The window's sheet lies some 100 to 620 units right and 100 to 610 down.
    constexpr double kLeft = 100;
    constexpr double kRight = 620;
    constexpr double kTop = 100;
    constexpr double kBottom = 610;
    Numbers n(seed);
    SeabedParameters p;
    p.baseDepth = n.Between(5, 7);
    p.slopeX = n.Between(-2, 2) / (kRight - kLeft);
    p.slopeY = n.Between(-2, 2) / (kBottom - kTop);
    for (int i = 0; i < 3; ++i) {
        SeabedShoal shoal;
        shoal.centre = {n.Between(kLeft, kRight), n.Between(kTop, kBottom)};
        shoal.radius = n.Between(40, 120);
        shoal.height = n.Between(1.5, 3.5);
        p.shoals.push_back(shoal);
    }
    p.channelThrough = {n.Between(kLeft, kRight), n.Between(kTop, kBottom)};
    p.channelCourse = n.Between(0, 180);
    p.channelDepth = n.Between(1.5, 3);
    p.channelWidth = n.Between(30, 60);
    return p;
}

double Seabed::Depth(PointD at) const {
    double depth = m_p.baseDepth + m_p.slopeX * at.x + m_p.slopeY * at.y;
    for (const SeabedShoal& shoal : m_p.shoals) {
        const double r = std::hypot(at.x - shoal.centre.x, at.y - shoal.centre.y) / shoal.radius;
        depth -= shoal.height * std::exp(-r * r);
    }
    // The channel's axis runs along the compass course through its point: (sin c, -cos c) on the chart.
    const double c = m_p.channelCourse * kPi / 180;
    const double off =
        std::fabs((at.x - m_p.channelThrough.x) * std::cos(c) + (at.y - m_p.channelThrough.y) * std::sin(c));
    const double w = off / m_p.channelWidth;
    depth += m_p.channelDepth * std::exp(-w * w);
    return std::clamp(depth, kShallowest, kDeepest);
}

int SeabedDepth::NextDepth(PointD at) {
    const double depth =
        m_bed.Depth({at.x + static_cast<double>(m_sheet.x), at.y + static_cast<double>(m_sheet.y)});
    return static_cast<int>(std::clamp(std::lround(depth), 0L, 9L));
}

} // namespace SurveyRules
