#pragma once

// Where the chart lies on the ground. The chart's own coordinates run right and down in units of the
// window; the ground's run east and north in metres. A chart unit is unitMetres on the ground (1 m
// unless a plan or an exercise says otherwise), and the chart's point (0, 0) is at eastOrigin,
// northOrigin. Without a georeference that is a local grid whose origin lies 1000 units below the
// chart's top left corner, so that the sheet and the water around it read positive northings that
// grow upward; with one, the origin is given in the reference system named by crs.

#include <string>

namespace SurveyRules {

struct GroundFrame {
    static constexpr double kDefaultUnitMetres = 1;
    static constexpr double kLocalNorthingUnits = 1000;

    double unitMetres = kDefaultUnitMetres;
    double eastOrigin = 0;
    double northOrigin = kLocalNorthingUnits * kDefaultUnitMetres;
    std::string crs;     // as given, "EPSG:32637"; empty for the local grid
    std::string crsName; // as the reference system names itself; empty for the local grid

    // A local grid at another unit size keeps its origin 1000 units below the chart's corner.
    static GroundFrame Local(double unitMetres) {
        GroundFrame frame;
        frame.unitMetres = unitMetres;
        frame.northOrigin = kLocalNorthingUnits * unitMetres;
        return frame;
    }

    double East(double x) const { return eastOrigin + x * unitMetres; }
    double North(double y) const { return northOrigin - y * unitMetres; }
    double ChartX(double east) const { return (east - eastOrigin) / unitMetres; }
    double ChartY(double north) const { return (northOrigin - north) / unitMetres; }
    bool Georeferenced() const { return !crs.empty(); }

    friend bool operator==(const GroundFrame&, const GroundFrame&) = default;
};

} // namespace SurveyRules
