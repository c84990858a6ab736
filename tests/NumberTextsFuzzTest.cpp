// Seeded random inputs for the number texts, checked against references written apart from the code
// they check: the integer grammar as a regular expression with its value summed by hand, the float
// grammar likewise with strtod for the value, and the float text from the exact decimal expansion of
// the double, worked out digit by digit. Half of every run uses "." as the decimal separator and half
// ",". LOVREMINA_FUZZ_SEED picks the seed (else the clock); LOVREMINA_FUZZ_INPUTS the number of inputs
// per function (200,000 unless set).

#include "Exception.h"
#include "NumberTexts.h"

#include "support/FuzzSettings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

long Inputs() {
    return FuzzInputs(200000);
}

// Texts built from the pieces the grammars are made of, and some that they are not.
std::string RandomText(std::mt19937_64& random, const char* separator) {
    static const std::vector<std::string> pieces = {
        "0",          "1",        "2",        "5",          "7",
        "9",          "00",       "42",       "2147483647", "2147483648",
        "4294967295", "FFFFFFFF", "80000000", "a",          "F",
        "g",          "$",        "x",        "X",          "0x",
        "0X",         "+",        "-",        " ",          "  ",
        "\t",         "e",        "E",        "e+",         "E-",
        "INF",        "inf",      "NAN",      "nan",        ".",
        ",",          "г",        "1e308",    "1e-320",     "999999999999999",
        "5"};
    std::string text;
    const int count = int(random() % 7);
    for (int i = 0; i < count; ++i) {
        text += (random() % 6 == 0) ? std::string(separator) : pieces[random() % pieces.size()];
    }
    return text;
}

// The integer grammar, apart from the code: blanks, a sign, then decimal digits or a hexadecimal prefix
// with hexadecimal digits; the value summed in 128 bits.
std::optional<std::int32_t> ReferenceStrToInt(const std::string& text) {
    static const std::regex decimal("^ *([+-]?)([0-9]+)$");
    static const std::regex hexadecimal("^ *([+-]?)(\\$|0x|0X|x|X)([0-9A-Fa-f]+)$");
    std::smatch m;
    if (std::regex_match(text, m, decimal)) {
        std::uint64_t value = 0;
        for (const char c : m[2].str()) {
            value = value * 10 + unsigned(c - '0');
            if (value > 1u << 31) {
                return std::nullopt;
            }
        }
        const bool negative = m[1] == "-";
        if (!negative && value > 2147483647u) {
            return std::nullopt;
        }
        return negative ? std::int32_t(-std::int64_t(value)) : std::int32_t(value);
    }
    if (std::regex_match(text, m, hexadecimal)) {
        std::uint64_t value = 0;
        for (const char c : m[3].str()) {
            value = value * 16 +
                    unsigned(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10);
            if (value > 0xFFFFFFFFu) {
                return std::nullopt;
            }
        }
        std::uint32_t bits = std::uint32_t(value);
        if (m[1] == "-") {
            bits = ~bits + 1;
        }
        std::int32_t result;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }
    return std::nullopt;
}

// The float grammar, apart from the code, and the value from strtod in the C locale. Returns nothing for
// a text that is no float.
std::optional<double> ReferenceStrToFloat(const std::string& text, const std::string& separator) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::string s = text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::string upper;
    for (const char c : s) {
        upper += char(std::toupper(static_cast<unsigned char>(c)));
    }
    if (upper == "INF" || upper == "+INF") {
        return HUGE_VAL;
    }
    if (upper == "-INF") {
        return -HUGE_VAL;
    }
    if (upper == "NAN") {
        return std::nan("");
    }
    static const std::regex point("^([+-]?)([0-9]*)(\\.([0-9]*))?([eE][+-]?[0-9]+)?$");
    static const std::regex comma("^([+-]?)([0-9]*)(,([0-9]*))?([eE][+-]?[0-9]+)?$");
    const std::regex& grammar = separator == "." ? point : comma;
    std::smatch m;
    if (!std::regex_match(s, m, grammar) || m[2].length() + m[4].length() == 0) {
        return std::nullopt;
    }
    const std::string c =
        m[1].str() + (m[2].length() ? m[2].str() : "0") + "." + m[4].str() + "0" + m[5].str();
    errno = 0;
    const double value = std::strtod(c.c_str(), nullptr);
    if (std::isinf(value)) {
        // Past the largest double only the largest double's own 15-digit text still reads.
        if (std::fabs(std::strtold(c.c_str(), nullptr)) <= 1.79769313486232e308L) {
            return std::copysign(DBL_MAX, value);
        }
        return std::nullopt;
    }
    return value;
}

// The exact decimal digits of a positive finite double and the power of ten of the first one.
struct Exact {
    std::string digits;
    int exponent;
};

Exact ExactDecimal(double value) {
    int binaryExponent = 0;
    const double fraction = std::frexp(value, &binaryExponent);
    std::uint64_t mantissa = std::uint64_t(std::ldexp(fraction, 53));
    binaryExponent -= 53;
    // value = mantissa * 2^binaryExponent. A negative power of two is a power of five over a power of
    // ten. Digits are kept in base 10^9, lowest first.
    std::vector<std::uint32_t> limbs = {std::uint32_t(mantissa % 1000000000),
                                        std::uint32_t(mantissa / 1000000000 % 1000000000),
                                        std::uint32_t(mantissa / 1000000000000000000ull)};
    const auto multiply = [&](std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t product = std::uint64_t(limb) * factor + carry;
            limb = std::uint32_t(product % 1000000000);
            carry = product / 1000000000;
        }
        while (carry) {
            limbs.push_back(std::uint32_t(carry % 1000000000));
            carry /= 1000000000;
        }
    };
    int tenExponent = 0;
    for (int e = binaryExponent; e > 0; e -= std::min(e, 29)) {
        multiply(1u << std::min(e, 29));
    }
    for (int e = -binaryExponent; e > 0; e -= std::min(e, 13)) {
        std::uint32_t power = 1;
        for (int i = 0; i < std::min(e, 13); ++i) {
            power *= 5;
        }
        multiply(power);
        tenExponent -= std::min(e, 13);
    }
    std::string digits;
    for (size_t i = limbs.size(); i-- > 0;) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, digits.empty() ? "%u" : "%09u", limbs[i]);
        if (!(digits.empty() && limbs[i] == 0)) {
            digits += buffer;
        }
    }
    return {digits, tenExponent + int(digits.size()) - 1};
}

// Fifteen significant digits rounded half away from zero on the exact value, written as the float
// text is.
std::string ReferenceFloatToStr(double value, const std::string& separator) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }
    Exact e = ExactDecimal(std::fabs(value));
    std::string digits = e.digits.substr(0, 15);
    digits.resize(15, '0');
    if (e.digits.size() > 15 && e.digits[15] >= '5') {
        int i = 14;
        for (; i >= 0 && digits[size_t(i)] == '9'; --i) {
            digits[size_t(i)] = '0';
        }
        if (i < 0) {
            digits = "1" + digits.substr(0, 14);
            ++e.exponent;
        } else {
            ++digits[size_t(i)];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string text = value < 0 ? "-" : "";
    if (e.exponent >= -4 && e.exponent < 15) {
        // Fixed: write all digits around the separator, then drop what is not needed.
        std::string whole;
        std::string fraction;
        for (int p = std::max(e.exponent, 0); p >= std::min(e.exponent - int(digits.size()) + 1, 0); --p) {
            const int index = e.exponent - p;
            const char digit = index >= 0 && index < int(digits.size()) ? digits[size_t(index)] : '0';
            (p >= 0 ? whole : fraction) += digit;
        }
        while (!fraction.empty() && fraction.back() == '0') {
            fraction.pop_back();
        }
        return text + whole + (fraction.empty() ? "" : separator + fraction);
    }
    text += digits.substr(0, 1);
    if (digits.size() > 1) {
        text += separator + digits.substr(1);
    }
    return text + "E" + std::to_string(e.exponent);
}

double RandomDouble(std::mt19937_64& random) {
    switch (random() % 5) {
    case 0: { // any bit pattern
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case 1: // the magnitudes of a chart
        return std::ldexp(double(random() % (1ull << 53)), -int(random() % 60)) * (random() % 2 ? 1 : -1);
    case 2: { // near a half at the sixteenth digit, where rounding is decided on the exact value
        std::string text = "0.";
        for (int i = 0; i < 15; ++i) {
            text += char('0' + random() % 10);
        }
        text += "5e" + std::to_string(int(random() % 40) - 20);
        return std::strtod(text.c_str(), nullptr);
    }
    case 3: // whole numbers and their halves
        return double(std::int64_t(random() % 2000001) - 1000000) / 2;
    default:
        return std::pow(10.0, double(random() % 6000) / 100 - 30);
    }
}

std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += (c == '\t') ? std::string("\\t") : std::string(1, c);
    }
    return "'" + out + "'";
}

class NumberTextsFuzz : public ::testing::Test {
protected:
    void TearDown() override { SetDecimalSeparator("."); }
};

TEST_F(NumberTextsFuzz, StrToIntFollowsTheGrammarAndReadsBackIntToStr) {
    std::mt19937_64 random(FuzzSeed() + 1);
    long accepted = 0;
    for (long i = 0; i < Inputs(); ++i) {
        SetDecimalSeparator(i % 2 ? "," : ".");
        std::string text;
        if (i % 4 == 0) {
            const auto value = std::int32_t(std::uint32_t(random()));
            ASSERT_EQ(StrToInt(IntToStr(value)), value);
            text = std::string(random() % 3, ' ') + (random() % 2 ? "$" : "0x");
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", std::uint32_t(value));
            text += hex;
        } else {
            text = RandomText(random, DecimalSeparator().c_str());
        }
        const std::optional<std::int32_t> expected = ReferenceStrToInt(text);
        try {
            const std::int32_t value = StrToInt(text);
            ASSERT_TRUE(expected.has_value()) << "accepted " << Printable(text) << ", seed " << FuzzSeed();
            ASSERT_EQ(value, *expected) << Printable(text) << ", seed " << FuzzSeed();
            ++accepted;
        } catch (const EConvertError& error) {
            ASSERT_FALSE(expected.has_value()) << "rejected " << Printable(text) << ", seed " << FuzzSeed();
            ASSERT_EQ(error.Message(), "'" + text + "' is not a valid integer value");
        }
    }
    std::printf(
        "fuzz StrToInt: %ld inputs (%ld accepted, %ld rejected), seed %llu: all as the grammar says\n",
        Inputs(), accepted, Inputs() - accepted, static_cast<unsigned long long>(FuzzSeed()));
}

TEST_F(NumberTextsFuzz, StrToFloatFollowsTheGrammarAndReadsTheNearestDouble) {
    std::mt19937_64 random(FuzzSeed() + 2);
    long accepted = 0;
    for (long i = 0; i < Inputs(); ++i) {
        const std::string separator = i % 2 ? "," : ".";
        SetDecimalSeparator(separator);
        std::string text;
        if (i % 3 == 0) { // a well-formed number of any length and exponent
            text = std::string(random() % 2, ' ') + (random() % 3 == 0 ? "-" : "");
            for (int d = int(random() % 20); d >= 0; --d) {
                text += char('0' + random() % 10);
            }
            text += separator;
            text += std::to_string(random() % 100000);
            if (random() % 2) {
                text += 'E';
                text += std::to_string(int(random() % 700) - 350);
            }
        } else {
            text = RandomText(random, separator.c_str());
        }
        const std::optional<double> expected = ReferenceStrToFloat(text, separator);
        try {
            const double value = StrToFloat(text);
            ASSERT_TRUE(expected.has_value()) << "accepted " << Printable(text) << ", seed " << FuzzSeed();
            if (std::isnan(*expected)) {
                ASSERT_TRUE(std::isnan(value)) << Printable(text);
            } else {
                ASSERT_EQ(value, *expected) << Printable(text) << ", seed " << FuzzSeed();
            }
            ++accepted;
        } catch (const EConvertError& error) {
            ASSERT_FALSE(expected.has_value()) << "rejected " << Printable(text) << ", seed " << FuzzSeed();
            ASSERT_EQ(error.Message(), "'" + text + "' is not a valid floating point value");
        }
    }
    std::printf("fuzz StrToFloat: %ld inputs (%ld accepted, %ld rejected), seed %llu: all as the grammar and "
                "strtod say\n",
                Inputs(), accepted, Inputs() - accepted, static_cast<unsigned long long>(FuzzSeed()));
}

TEST_F(NumberTextsFuzz, FloatToStrIsTheExactValueRoundedAndReadsBack) {
    std::mt19937_64 random(FuzzSeed() + 3);
    long fixed = 0;
    for (long i = 0; i < Inputs(); ++i) {
        const std::string separator = i % 2 ? "," : ".";
        SetDecimalSeparator(separator);
        const double value = RandomDouble(random);
        const std::string text = FloatToStr(value);
        ASSERT_EQ(text, ReferenceFloatToStr(value, separator))
            << std::hexfloat << value << ", seed " << FuzzSeed();
        if (text.find('E') == std::string::npos) {
            ++fixed;
        }
        // The text reads back to the double nearest to it, whose text is the same.
        const double back = StrToFloat(text);
        if (std::isnan(value)) {
            ASSERT_TRUE(std::isnan(back));
            continue;
        }
        ASSERT_EQ(FloatToStr(back), text) << std::hexfloat << value;
        ASSERT_EQ(back, *ReferenceStrToFloat(text, separator)) << text;
    }
    std::printf(
        "fuzz FloatToStr: %ld values (%ld in fixed notation), seed %llu: all the exact value rounded to 15 "
        "digits, and all read back\n",
        Inputs(), fixed, static_cast<unsigned long long>(FuzzSeed()));
}

} // namespace
