#pragma once

// The coordinate reference systems an exercise may be georeferenced in, as PROJ knows them.

#include <string>

struct TCrsCheck {
    std::string name;    // as the system names itself, "WGS 84 / UTM zone 37N"; empty when refused
    std::string problem; // in Russian, when refused
};

// Accepts a projected system whose axes run east and north in metres, given as PROJ reads it
// ("EPSG:32637", a WKT text, a PROJ string): a chart's grid is square and in metres, which a system in
// degrees or feet, or with its axes the other way round, would not keep.
TCrsCheck CheckProjectedCrs(const std::string& crs);
