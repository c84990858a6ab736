#include "Seabed.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace SurveyRules {

namespace {

constexpr double kPi = 3.14159265358979323846;

// splitmix64: the same numbers from a seed on every machine and library, which the standard
// distributions do not promise.
// A number in [0, 1) from the state, which moves on.
double Next(std::uint64_t& state) {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    z ^= z >> 31U;
    return double(z >> 11U) / double(1ULL << 53U);
}

class Numbers {
public:
    explicit Numbers(std::uint64_t seed) : m_state(seed) {}
    double Between(double low, double high) { return low + (high - low) * Next(m_state); }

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

int SeabedDepth::NextDepth(PointD at, std::int64_t ticks) {
    double depth =
        m_bed.Depth({at.x + static_cast<double>(m_sheet.x), at.y + static_cast<double>(m_sheet.y)});
    if (m_tide) {
        depth += m_tide->Height(ticks);
    }
    return static_cast<int>(std::clamp(std::lround(depth), 0L, 9L));
}

double SeabedGrid::Depth(double east, double northing) const {
    if (columns <= 0 || rows <= 0) {
        return std::nan("");
    }
    const double column = std::floor((east - west) / cellWidth);
    const double row = std::floor((north - northing) / cellHeight);
    const auto c = std::int64_t(std::clamp(column, 0.0, double(columns - 1)));
    const auto r = std::int64_t(std::clamp(row, 0.0, double(rows - 1)));
    return double(depths[std::size_t(r * columns + c)]);
}

// Each sounding takes two numbers, so the state after n soundings is the seed moved on 2n steps.
constexpr std::uint64_t kStep = 0x9E3779B97F4A7C15ULL;

GridDepth::GridDepth(std::shared_ptr<const SeabedGrid> grid, GroundFrame ground, PointF sheet,
                     double errorMetres, std::uint64_t seed, std::uint64_t drawn, std::optional<Tide> tide)
    : m_grid(std::move(grid)), m_ground(std::move(ground)), m_sheet(sheet), m_error(errorMetres),
      m_state(seed + 2 * drawn * kStep), m_tide(std::move(tide)) {}

int GridDepth::NextDepth(PointD at, std::int64_t ticks) {
    const double x = at.x + static_cast<double>(m_sheet.x);
    const double y = at.y + static_cast<double>(m_sheet.y);
    double depth = m_grid->Depth(m_ground.East(x), m_ground.North(y));
    // A normal error by Box and Muller's transform, from the seeded numbers, drawn for every sounding.
    const double u = 1 - Next(m_state);
    const double v = Next(m_state);
    if (std::isnan(depth)) {
        return 0;
    }
    depth += m_error * std::sqrt(-2 * std::log(u)) * std::cos(2 * kPi * v);
    if (m_tide) {
        depth += m_tide->Height(ticks);
    }
    return static_cast<int>(std::clamp(std::lround(depth), 0L, 9L));
}

} // namespace SurveyRules
