#pragma once

// Planned lines, the run and the soundings as the field's tools read them (GPX, GeoJSON, CSV), written
// and read through GDAL's vector library, OGR, and bathymetric grids read through its raster library.
// GDAL is loaded on the first export, import or grid, not when the trainer starts: it is some hundred
// shared libraries that only these commands need. Places go in and come out in the units of the
// reference system named: metres east and north of the exercise's own system, or degrees of WGS 84
// (longitude as x) for GPX.

#include "Seabed.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TExchangePoint {
    double x = 0; // easting, or longitude
    double y = 0; // northing, or latitude
};

// A planned line, or the track of a line run.
struct TExchangeLine {
    std::int32_t number = 0;
    std::string name;
    std::vector<TExchangePoint> points;
};

struct TExchangeFix {
    std::string line; // the line's name, as its caption gives it
    std::int32_t number = 0;
    double seconds = 0; // of the exercise's own time
    TExchangePoint at;
};

struct TExchangeSounding {
    std::string line;
    std::int32_t fix = 0; // the line's newest fix when it was laid
    double seconds = 0;
    double depth = 0; // metres
    TExchangePoint at;
};

enum class TVectorFormat : std::uint8_t { Gpx, GeoJson, CsvXyz };

// The reference system of the places: "EPSG:4326" for GPX, the exercise's own (as PROJ and GDAL read
// it), or empty for the local grid, which names none.
// Each writes the file whole through a temporary beside it, renamed over path once complete, so a
// failure leaves whatever was at path untouched; the problem in Russian, or empty when written.
std::string WritePlannedLines(const std::string& path, TVectorFormat format,
                              const std::vector<TExchangeLine>& lines, const std::string& crs);
std::string WriteRun(const std::string& path, TVectorFormat format, const std::vector<TExchangeLine>& tracks,
                     const std::vector<TExchangeFix>& fixes, const std::string& crs);
std::string WriteSoundings(const std::string& path, TVectorFormat format,
                           const std::vector<TExchangeSounding>& soundings, const std::string& crs);

// A sea bed as a GeoTIFF: the grid's depths in metres as one band of 32-bit floats, north up, placed
// by its north-west corner and cell size in crs (none for the local grid). Written as the others are.
constexpr std::int64_t kGridSideLimit = 65536;
std::string WriteDepthGeoTiff(const std::string& path, const SurveyRules::SeabedGrid& grid,
                              const std::string& crs);

// Planned lines read from a GPX file's routes or a GeoJSON file's line strings: each from its first
// point to its last, numbered by the file (a route's "number", a feature's "number") or else 1, 2, …
// in order.
struct TLinesReading {
    std::vector<TExchangeLine> lines;
    bool degrees = false; // the places are longitude and latitude on WGS 84
    std::string problem;  // in Russian; empty when read
};
// crs is the exercise's system: a file in another projected system is refused, one in degrees is
// handed back as degrees for the caller to convert. With no system (the local grid) only a plan the
// trainer wrote from a local grid is read, its places the grid's metres: GeoJSON names no system for
// that plan, which by its standard means WGS 84, so it is known by its layer's name. Any other GeoJSON,
// in degrees or in a system it names, is refused, as GPX, which is always in degrees, is.
TLinesReading ReadPlannedLines(const std::string& path, const std::string& crs);
// The same of a file's bytes, whichever of the two they are; the fuzzing of the readers feeds it.
TLinesReading ReadPlannedLinesFromBytes(const std::string& bytes, const std::string& crs);

// Larger files are refused before they are read, and more lines as soon as they are met: a plan keeps at
// most a thousand, which the keeper holds it to with the plan file's own words, but a field's file of
// survey lines may hold many more, and saying how many is kinder than "not GPX".
constexpr std::int64_t kLinesFileLimit = std::int64_t(16) << 20;
constexpr std::size_t kLinesLimit = 100000;

// A bathymetric grid through GDAL's raster library (GeoTIFF, ASCII grid, BAG and the rest it reads):
// its first band as depths in metres, down positive (a BAG's, heights up by its standard, negated),
// its no-data cells NaN, north up and placed by its geotransform on the exercise's ground. A grid whose
// horizontal system is another than crs is refused (a vertical datum beside it is no matter); one that
// names none is taken in the exercise's.
struct TGridReading {
    std::shared_ptr<SurveyRules::SeabedGrid> grid;
    std::string problem; // in Russian; empty when read
};
// 4096 x 4096 cells four times over, 256 MB of floats: more is no grid for one sheet.
constexpr std::int64_t kGridCellsLimit = std::int64_t(64) << 20;
TGridReading ReadDepthGrid(const std::string& path, const std::string& crs);

// Whether GDAL has been loaded into this process.
bool GdalLoaded();
