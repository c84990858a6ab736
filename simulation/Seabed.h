#pragma once

// A sea bed to sound, instead of a random digit a sounding: a smooth surface made from a seed, with a
// general slope, shoals and a dredged channel, so that lines crossing one another agree as they would
// at sea. Depths are in metres at chart places; the surface keeps between 0.5 and 9.4 m, so a depth
// rounded to whole metres is the one digit the tracing shows. A tide, when there is one, lifts the
// water over the bed: a sounding reads the bed's depth plus the tide's height at its time.

#include "ExerciseEngine.h"
#include "GroundFrame.h"
#include "SurveyRules.h"
#include "Tide.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace SurveyRules {

struct SeabedShoal {
    PointD centre;
    double radius = 0; // chart units, where it has risen to 1/e of its height
    double height = 0; // metres above the surrounding bed
    friend bool operator==(const SeabedShoal&, const SeabedShoal&) = default;
};

struct SeabedParameters {
    double baseDepth = 6; // metres at the chart's origin
    double slopeX = 0;    // metres deeper per chart unit to the right
    double slopeY = 0;    // metres deeper per chart unit down the chart
    std::vector<SeabedShoal> shoals;
    PointD channelThrough;    // a point on the channel's axis
    double channelCourse = 0; // its direction, compass degrees
    double channelDepth = 0;  // metres below the bed on its axis
    double channelWidth = 1;  // chart units, where it is 1/e as deep

    // From a seed, for a sheet of the window's design size: a slope of up to 2 m across it, three
    // shoals of 1.5 to 3.5 m and 40 to 120 units, and a channel 1.5 to 3 m deep and 30 to 60 units wide.
    static SeabedParameters FromSeed(std::uint64_t seed);
    friend bool operator==(const SeabedParameters&, const SeabedParameters&) = default;
};

// A sea bed as an exercise keeps it: the seed it was chosen by and the parameters that seed gave (the
// parameters are what the bed is made from, so an exercise reopened by a program whose seeds give
// other beds still sounds its own), or the grid it was read from.
struct SeabedChoice {
    std::uint64_t seed = 0;
    SeabedParameters parameters;
    // Or a grid read from a file (then the seed is the random error's): its file's name, where it
    // was, the SHA-256 of its bytes in hex, and the error's standard deviation in metres.
    std::string gridName; // empty for a bed made from a number
    std::string gridPath;
    std::string gridSha256;
    double gridError = 0;
    std::optional<Tide> tide; // none: the bed's depths as they are

    bool IsGrid() const { return !gridName.empty(); }

    static SeabedChoice FromSeed(std::uint64_t seed) {
        SeabedChoice choice;
        choice.seed = seed;
        choice.parameters = SeabedParameters::FromSeed(seed);
        return choice;
    }
    friend bool operator==(const SeabedChoice&, const SeabedChoice&) = default;
};

class Seabed {
public:
    explicit Seabed(SeabedParameters parameters) : m_p(std::move(parameters)) {}
    // The depth at a chart place, metres.
    double Depth(PointD at) const;
    const SeabedParameters& Parameters() const { return m_p; }

    static constexpr double kShallowest = 0.5;
    static constexpr double kDeepest = 9.4;

private:
    SeabedParameters m_p;
};

// Soundings of a sea bed: the depth under the place a sounding is laid, plus the tide's height at its
// time when there is a tide, to the whole metre and kept to 0 to 9, the one digit the tracing shows.
// The tracing lies over the sheet, whose corner is at sheet on the chart.
class SeabedDepth final : public DepthSource {
public:
    SeabedDepth(Seabed bed, PointF sheet, std::optional<Tide> tide = std::nullopt)
        : m_bed(std::move(bed)), m_sheet(sheet), m_tide(std::move(tide)) {}
    int NextDepth(PointD at, std::int64_t ticks) override;
    const Seabed& Bed() const { return m_bed; }

private:
    Seabed m_bed;
    PointF m_sheet;
    std::optional<Tide> m_tide;
};

// A bathymetric grid, as a survey office hands one out: depths in metres at its cells, row 0 the
// northernmost, placed on the ground by its north-west corner and the size of its cells in metres (as
// a GeoTIFF's geotransform places one). A cell without data holds NaN.
struct SeabedGrid {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    double west = 0;       // easting of the grid's west edge
    double north = 0;      // northing of its north edge
    double cellWidth = 1;  // metres east a column
    double cellHeight = 1; // metres south a row
    std::vector<float> depths;

    // The depth of the cell a ground place lies in, the edge's cell beyond the edges (the sea goes on
    // past the grid as it ends); NaN on a cell without data.
    double Depth(double east, double north) const;
};

// Soundings of a grid placed on the ground by the exercise's frame: the grid's depth under the place a
// sounding is laid, plus a random error of the stated standard deviation in metres (none when 0) and
// the tide's height at its time when there is a tide, to the whole metre and kept to 0 to 9, the one
// digit the tracing shows. A cell without data reads 0.
class GridDepth final : public DepthSource {
public:
    // drawn is how many soundings the exercise has taken from it before: each sounding's error is the
    // same however the exercise got there, live or opened from its file.
    GridDepth(std::shared_ptr<const SeabedGrid> grid, GroundFrame ground, PointF sheet, double errorMetres,
              std::uint64_t seed, std::uint64_t drawn = 0, std::optional<Tide> tide = std::nullopt);
    int NextDepth(PointD at, std::int64_t ticks) override;

private:
    std::shared_ptr<const SeabedGrid> m_grid;
    GroundFrame m_ground;
    PointF m_sheet;
    double m_error;
    std::uint64_t m_state;
    std::optional<Tide> m_tide;
};

} // namespace SurveyRules
