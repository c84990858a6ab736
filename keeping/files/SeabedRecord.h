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

// Beyond these a bed is no sea bed under one sheet, and a hostile file stays small and finite.
constexpr double kSeabedSeedLimit = 9007199254740992.0; // 2^53: every whole number up to it is a double
constexpr double kSeabedCoordinateLimit = 1e6;
constexpr double kSeabedDepthLimit = 12000;
constexpr double kSeabedSlopeLimit = 100;
constexpr std::size_t kSeabedShoalsLimit = 1000;
constexpr std::size_t kSeabedTextLimit = 4096; // a grid's name and path
constexpr double kSeabedErrorLimit = 100;

// {"kind": "synthetic", "seed": 42, "base": 6, "slope": [sx, sy], "shoals": [...], "channel": {...}}, or
// {"kind": "grid", "seed": 1, "name": "bed.tif", "path": "/…/bed.tif", "sha256": "…", "error": 0.1}
std::string SeabedText(const SurveyRules::SeabedChoice& choice);

// Reads one written so (any JSON object's text): the choice, or in Russian the problem.
struct SeabedReading {
    std::optional<SurveyRules::SeabedChoice> Choice;
    std::string Problem;
};
SeabedReading ReadSeabed(std::string_view bytes);
