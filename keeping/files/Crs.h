#pragma once

// The coordinate reference systems an exercise may be georeferenced in, as PROJ knows them.

#include <memory>
#include <string>

struct TCrsCheck {
    std::string name;    // as the system names itself, "WGS 84 / UTM zone 37N"; empty when refused
    std::string problem; // in Russian, when refused
};

// Accepts a projected system whose axes run east and north in metres, given as PROJ reads it
// ("EPSG:32637", a WKT text, a PROJ string): a chart's grid is square and in metres, which a system in
// degrees or feet, or with its axes the other way round, would not keep.
TCrsCheck CheckProjectedCrs(const std::string& crs);

// Places of a projected system as latitude and longitude on WGS 84, for whatever receives positions
// (NMEA sentences, GPX files), and back. Made once for a system, and used for every position.
class TGeographic {
public:
    explicit TGeographic(const std::string& crs);
    ~TGeographic();
    TGeographic(const TGeographic&) = delete;
    TGeographic& operator=(const TGeographic&) = delete;

    // In Russian, when the system cannot be converted; empty when it can.
    const std::string& Problem() const { return m_problem; }
    // False when the place lies outside what the system converts.
    bool LatLon(double east, double north, double& latitude, double& longitude) const;
    // The other way, for places read in degrees (GPX); false likewise.
    bool EastNorth(double latitude, double longitude, double& east, double& north) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_problem;
};
