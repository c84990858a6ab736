#include "NumberTexts.h"

#include "Exception.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string_view>

namespace {

std::string g_decimalSeparator = ".";

constexpr int kSignificantDigits = 15;

struct DecimalDigits {
    std::string digits; // no leading zero, at least one digit
    int exponent = 0;   // value = 0.d1d2d3... * 10^(exponent + 1), i.e. d1 sits at 10^exponent
};

// Splits the output of printf's %e into its digits and exponent.
DecimalDigits ParseScientific(const char* text) {
    DecimalDigits result;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            result.digits.push_back(*p);
        }
    }
    result.exponent = std::atoi(p + 1);
    return result;
}

// The first 15 significant digits of |value| rounded halves away from zero, judged on the exact
// binary value. Seventeen correctly rounded digits decide it unless digits 16 and 17 read "50": only
// then can the exact tail lie on either side of the half, and the exact expansion settles it.
DecimalDigits RoundedDigits(double magnitude) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.16e", magnitude);
    DecimalDigits d = ParseScientific(buffer.data());
    bool roundUp = d.digits[kSignificantDigits] >= '5';
    if (d.digits[kSignificantDigits] == '5' && d.digits[kSignificantDigits + 1] == '0') {
        // A double's exact decimal expansion has at most 767 significant digits.
        std::array<char, 832> exact{};
        std::snprintf(exact.data(), exact.size(), "%.780e", magnitude);
        const DecimalDigits e = ParseScientific(exact.data());
        roundUp = e.digits[kSignificantDigits] >= '5';
    }
    d.digits.resize(kSignificantDigits);
    if (roundUp) {
        int i = kSignificantDigits - 1;
        for (; i >= 0 && d.digits[i] == '9'; --i) {
            d.digits[i] = '0';
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    return d;
}

[[noreturn]] void ThrowNotInteger(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

// Reads a number in the C form, with a point, whatever the process's locale: strtold alone reads the
// locale's separator, and under a comma locale would stop at the point.
long double StrToLongDoubleInC(const std::string& c_form) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtold_l(c_form.c_str(), nullptr, c_locale);
}

[[noreturn]] void ThrowNotFloat(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

const std::string& DecimalSeparator() {
    return g_decimalSeparator;
}

void SetDecimalSeparator(const std::string& separator) {
    g_decimalSeparator = separator.empty() ? std::string(".") : separator;
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }
    const DecimalDigits d = RoundedDigits(std::fabs(value));
    std::string text = value < 0 ? "-" : "";
    const int e = d.exponent;
    const int count = static_cast<int>(d.digits.size());
    if (e >= -4 && e < 15) {
        if (e < 0) {
            text += "0" + g_decimalSeparator + std::string(-e - 1, '0') + d.digits;
        } else if (count <= e + 1) {
            text += d.digits + std::string(e + 1 - count, '0');
        } else {
            text += d.digits.substr(0, e + 1) + g_decimalSeparator + d.digits.substr(e + 1);
        }
        return text;
    }
    text += d.digits.substr(0, 1);
    if (count > 1) {
        text += g_decimalSeparator + d.digits.substr(1);
    }
    return text + "E" + std::to_string(e);
}

double StrToFloat(const std::string& text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    std::string_view body = s;
    bool negative = false;
    if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (EqualsIgnoringCase(body, "INF")) {
        return negative ? -HUGE_VAL : HUGE_VAL;
    }
    if (EqualsIgnoringCase(body, "NAN") && s.size() == 3) {
        return std::nan("");
    }

    // Rewrite into the C form that from_chars reads, checking the grammar on the way:
    // digits [separator digits] [E [sign] digits], with at least one mantissa digit.
    std::string c_form;
    size_t mantissaDigits = 0;
    size_t i = 0;
    for (; i < body.size() && IsDigit(body[i]); ++i, ++mantissaDigits) {
        c_form.push_back(body[i]);
    }
    const std::string& sep = g_decimalSeparator;
    if (body.substr(i, sep.size()) == sep) {
        c_form.push_back('.');
        for (i += sep.size(); i < body.size() && IsDigit(body[i]); ++i, ++mantissaDigits) {
            c_form.push_back(body[i]);
        }
    }
    if (mantissaDigits == 0) {
        ThrowNotFloat(text);
    }
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        c_form.push_back('e');
        ++i;
        if (i < body.size() && (body[i] == '-' || body[i] == '+')) {
            c_form.push_back(body[i++]);
        }
        size_t exponentDigits = 0;
        for (; i < body.size() && IsDigit(body[i]); ++i, ++exponentDigits) {
            c_form.push_back(body[i]);
        }
        if (exponentDigits == 0) {
            ThrowNotFloat(text);
        }
    }
    if (i != body.size()) {
        ThrowNotFloat(text);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(c_form.data(), c_form.data() + c_form.size(), value);
    if (end != c_form.data() + c_form.size()) {
        ThrowNotFloat(text);
    }
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when out of range. Below the smallest denormal it is 0.
        // Above the largest double, the 15-digit text of the largest double itself (which rounds up
        // past it) still reads as that double; anything larger is no double at all.
        const long double wide = StrToLongDoubleInC(c_form);
        if (wide < 1) {
            value = 0;
        } else if (wide <= 1.79769313486232e308L) {
            value = DBL_MAX;
        } else {
            ThrowNotFloat(text);
        }
    }
    return negative ? -value : value;
}

std::string FloatToFixedStr(double value) {
    if (!std::isfinite(value)) {
        return FloatToStr(value);
    }
    double rounded = std::round(value);
    if (rounded == 0) {
        rounded = 0; // drops the sign of -0
    }
    std::array<char, 400> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.0f", rounded);
    return buffer.data();
}

std::string IntToStr(std::int32_t value) {
    return std::to_string(value);
}

std::int32_t StrToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string_view rest = std::string_view(text).substr(i);
    std::uint32_t magnitude = 0;
    if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X' || rest.starts_with("0x") ||
                          rest.starts_with("0X"))) {
        rest.remove_prefix(rest[0] == '0' ? 2 : 1);
        if (rest.empty()) {
            ThrowNotInteger(text);
        }
        std::uint64_t value = 0;
        for (const char c : rest) {
            const int digit = HexDigit(c);
            if (digit < 0) {
                ThrowNotInteger(text);
            }
            value = value * 16 + static_cast<unsigned>(digit);
            if (value > 0xFFFFFFFFu) {
                ThrowNotInteger(text);
            }
        }
        magnitude = static_cast<std::uint32_t>(value);
        // Two's complement throughout: "-$80000000" and "$FFFFFFFF" wrap as 32-bit values do.
        const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
        return static_cast<std::int32_t>(bits);
    }
    if (rest.empty()) {
        ThrowNotInteger(text);
    }
    std::uint64_t value = 0;
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (const char c : rest) {
        if (!IsDigit(c)) {
            ThrowNotInteger(text);
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > limit) {
            ThrowNotInteger(text);
        }
    }
    const std::uint32_t bits =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return static_cast<std::int32_t>(bits);
}
