#pragma once

// NMEA 0183 sentences of the vessel as it runs, for a chart plotter or any other listener on the
// network: position (RMC, GGA), speed and course over ground (VTG), true heading (HDT) and depth below
// the transducer (DPT), each with its checksum and ended by CR LF.

#include <string>
#include <string_view>
#include <vector>

struct TNmeaState {
    // The time in UTC.
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    double second = 0;
    double latitude = 0;  // degrees, north positive
    double longitude = 0; // degrees, east positive
    double speedKnots = 0;
    double courseDegrees = 0;  // over ground, true
    double headingDegrees = 0; // true
    bool hasDepth = false;     // no sounding yet: no DPT
    double depthMetres = 0;
};

// The two hexadecimal digits of the XOR of every character between "$" and "*".
std::string NmeaChecksum(std::string_view body);
// RMC, GGA, VTG, HDT and, once there is a depth, DPT.
std::vector<std::string> NmeaSentences(const TNmeaState& state);
