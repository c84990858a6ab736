/*
 * Turns one state of the vessel into finished NMEA 0183 sentences. NmeaSentences formats the time,
 * date and position once, builds the bodies from them, and passes each body to Sentence, which
 * adds the checksum and the framing.
 */
#include "Nmea.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Printed(const char* format, auto... values) {
    // snprintf returns the length the full text would have had, so n is capped at the 127
    // characters that fit.
    char text[128];
    const int n = std::snprintf(text, sizeof text, format, values...);
    return n > 0 ? std::string(text, static_cast<std::size_t>(std::min<int>(n, sizeof text - 1)))
                 : std::string();
}

// ddmm.mmmm and its hemisphere: degrees and decimal minutes, as every receiver writes them.
std::string Angle(double degrees, int degreeDigits, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    // The sign lives in the hemisphere letter alone: -5.5 with two degree digits becomes
    // 0530.0000,S.
    double value = std::fabs(degrees);
    int whole = static_cast<int>(value);
    double minutes = (value - whole) * 60;
    // Rounded to the four decimals written: 59.99996 minutes is the next degree.
    if (std::round(minutes * 10000) >= 600000) {
        ++whole;
        minutes = 0;
    }
    return Printed(degreeDigits == 2 ? "%02d%07.4f,%c" : "%03d%07.4f,%c", whole, minutes, hemisphere);
}

// Brings an angle into 0 to 360. fmod keeps the sign, so -10 stays -10 and needs the added turn to
// become 350; 370 becomes 10.
double Bearing(double degrees) {
    const double b = std::fmod(degrees, 360.0);
    return b < 0 ? b + 360 : b;
}

std::string Sentence(const std::string& body) {
    return "$" + body + "*" + NmeaChecksum(body) + "\r\n";
}

} // namespace

std::string NmeaChecksum(std::string_view body) {
    unsigned sum = 0;
    for (const char c : body) {
        // Through unsigned char, so that a byte above 127 does not spread its sign into the higher
        // bits.
        sum ^= static_cast<unsigned char>(c);
    }
    return Printed("%02X", sum);
}

std::vector<std::string> NmeaSentences(const TNmeaState& s) {
    const std::string time = Printed("%02d%02d%05.2f", s.hour, s.minute, s.second);
    const std::string date = Printed("%02d%02d%02d", s.day, s.month, s.year % 100);
    const std::string latitude = Angle(s.latitude, 2, 'N', 'S');
    const std::string longitude = Angle(s.longitude, 3, 'E', 'W');
    const double course = Bearing(s.courseDegrees);
    const double knots = std::fabs(s.speedKnots);
    std::vector<std::string> sentences;
    // The simulator's position is exact: mode A (autonomous), 8 satellites, HDOP 1, height 0.
    sentences.push_back(Sentence("GPRMC," + time + ",A," + latitude + "," + longitude + "," +
                                 Printed("%.1f,%.1f,", knots, course) + date + ",,,A"));
    sentences.push_back(
        Sentence("GPGGA," + time + "," + latitude + "," + longitude + ",1,08,1.0,0.0,M,0.0,M,,"));
    // The same speed twice, in knots and in km/h: 10 knots give 10.0 and 18.5.
    sentences.push_back(Sentence(Printed("GPVTG,%.1f,T,,M,%.1f,N,%.1f,K,A", course, knots, knots * 1.852)));
    sentences.push_back(Sentence(Printed("GPHDT,%.1f,T", Bearing(s.headingDegrees))));
    if (s.hasDepth) {
        sentences.push_back(Sentence(Printed("SDDPT,%.1f,0.0", s.depthMetres)));
    }
    return sentences;
}
