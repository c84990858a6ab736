#pragma once

#include <cstdint>
#include <string>

// Number texts as the user reads and types them. All texts are UTF-8.
//
// The decimal separator is the user's locale's, read once when the application starts
// (TApplication) and fixed from then on. Before that it is ".".

// Float text: at most 15 significant digits, rounded halves away from zero on the exact binary value;
// no trailing zeros; fixed notation for a rounded magnitude of 0 or in [0.0001, 1E15), otherwise
// scientific ("1E15", "1.5E-5"). Negative zero is "0". NaN gives "NAN" and the infinities "INF" and
// "-INF"; StrToFloat reads those back.
std::string FloatToStr(double value);

// Reads a float text written with the current decimal separator; leading and trailing blanks are
// allowed. Throws EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const std::string& text);

// A whole number in fixed notation without decimals, rounded halves away from zero (359.5 -> "360").
// A value that rounds to zero is "0", never "-0".
std::string FloatToFixedStr(double value);

std::string IntToStr(std::int32_t value);

// Leading spaces, an optional sign, then decimal digits within the 32-bit signed range, or one of the
// prefixes "$", "x", "X", "0x", "0X" with hexadecimal digits of at most 32 bits read as two's
// complement. Nothing may follow. Throws EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);

const std::string& DecimalSeparator();

// Called once at start-up with the locale's separator; tests call it to run under another locale.
void SetDecimalSeparator(const std::string& separator);
