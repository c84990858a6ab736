#pragma once

// The sea bed an exercise sounds, as the exercise file keeps it (docs/EXERCISE-FORMAT.md, "seabed"):
// its seed and the parameters the bed is made from, so that an opened exercise goes on sounding the
// bed it was run on.

#include "Seabed.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Beyond these a bed is no sea bed under one sheet, and a hostile file stays small and finite.
constexpr double kSeabedSeedLimit = 9007199254740992.0; // 2^53: every whole number up to it is a double
constexpr double kSeabedCoordinateLimit = 1e6;
constexpr double kSeabedDepthLimit = 12000;
constexpr double kSeabedSlopeLimit = 100;
constexpr std::size_t kSeabedShoalsLimit = 1000;
constexpr std::size_t kSeabedTextLimit = 4096; // a grid's name and path
constexpr double kSeabedErrorLimit = 100;
// A tide: heights and the mean level within ±kTideHeightLimit m, periods above 0 up to kTidePeriodLimit
// hours, times within ±kTideHoursLimit hours, at most kTideCurveLimit points of a curve; a curve's file
// is at most kTideFileLimit bytes.
constexpr double kTideHeightLimit = 20;
constexpr double kTidePeriodLimit = 1000;
constexpr double kTideHoursLimit = 1e6;
constexpr std::size_t kTideCurveLimit = 10000;
constexpr std::int64_t kTideFileLimit = 1 << 20;

// {"kind": "synthetic", "seed": 42, "base": 6, "slope": [sx, sy], "shoals": [...], "channel": {...}}, or
// {"kind": "grid", "seed": 1, "name": "bed.tif", "path": "/…/bed.tif", "sha256": "…", "error": 0.1}, with
// "tide": {"start": h, "mean": m, "constituents": [{"amplitude": a, "period": p, "phase": g}…]} or
// "tide": {"start": h, "curve": [[hours, height]…]} after the rest when there is a tide
std::string SeabedText(const SurveyRules::SeabedChoice& choice);

// Reads one written so (any JSON object's text): the choice, or in Russian the problem.
struct SeabedReading {
    std::optional<SurveyRules::SeabedChoice> Choice;
    std::string Problem;
};
SeabedReading ReadSeabed(std::string_view bytes);

// A tide curve's file (docs/EXERCISE-FORMAT.md, "tide"): a line "hours,height" a point, hours rising,
// a point for the decimal separator; empty lines and lines from "#" on are skipped. The points, or in
// Russian the problem and its line.
struct TideCurveReading {
    std::vector<SurveyRules::TidePoint> Curve;
    std::string Problem;
};
TideCurveReading ReadTideCurve(std::string_view bytes);
