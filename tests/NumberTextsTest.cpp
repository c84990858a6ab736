/*
 * Tests the conversions between numbers and text: doubles written with up to fifteen significant
 * digits and read back, doubles rounded to whole-number text, and 32-bit integers in both
 * directions. One table of doubles drives both the writing test and the reading test, so a row
 * added there is checked both ways. The decimal separator is shared state that outlives a single
 * test. The fixture sets it before each parameterised case and puts "." back afterwards, while the
 * plain float tests set it themselves.
 */
#include "NumberTexts.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Every float text case runs under a "." and a "," locale; expected texts are written with ".".
class FloatTextLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { SetDecimalSeparator(GetParam()); }
    void TearDown() override { SetDecimalSeparator("."); }
    // Replaces each dot, so under "," the text "1.2.3" becomes "1,2,3", while texts without a dot,
    // such as "1E15" or "NAN", come back unchanged. Only the first character of the parameter is
    // used, so a separator must be one character long.
    std::string Localised(std::string text) const {
        for (char& ch : text) {
            if (ch == '.') {
                ch = GetParam()[0];
            }
        }
        return text;
    }
};

struct FloatCase {
    double value;
    const char* text;
};

// Fixed notation runs from 0.0001 up to but not including 1E15, judged after rounding to fifteen
// digits. Exponents carry no plus sign and no padding, trailing zeros are dropped, and negative
// zero loses its sign.
const FloatCase kFloatCases[] = {
    {0.0, "0"},
    {-0.0, "0"},
    {1.0, "1"},
    {-1.0, "-1"},
    {0.5, "0.5"},
    {2.5, "2.5"},
    {-2.5, "-2.5"},
    {118.5, "118.5"},
    {402.5, "402.5"},
    {0.1, "0.1"},
    {0.30000000000000004, "0.3"},
    {1.0 / 3, "0.333333333333333"},
    {2.0 / 3, "0.666666666666667"},
    {-2.0 / 3, "-0.666666666666667"},
    // 1.0000000000000005 is stored as 1.000000000000000444..., below the half.
    {1.0000000000000005, "1"},
    // Seventeen correctly rounded digits end in "50" for these; only the exact value tells the sides.
    {9.883447461352235, "9.88344746135223"},
    {6.301020321842965, "6.30102032184297"},
    {2.421072493769445, "2.42107249376944"},
    {123456789012345.6, "123456789012346"},
    {999999999999999.0, "999999999999999"},
    {999999999999999.4, "999999999999999"},
    // Rounds up to 1E15, which is no longer below the limit of fixed notation.
    {999999999999999.5, "1E15"},
    {1e15, "1E15"},
    {1234567890123456.0, "1.23456789012346E15"},
    // An exact half at the sixteenth digit goes away from zero.
    {1000000000000005.0, "1.00000000000001E15"},
    {-1000000000000005.0, "-1.00000000000001E15"},
    {0.0001, "0.0001"},
    {0.00012345, "0.00012345"},
    // Just below 0.0001 the fifteen digits round back up to it, so it stays fixed.
    {0.000099999999999999999, "0.0001"},
    {0.000099999, "9.9999E-5"},
    {1.5e-5, "1.5E-5"},
    {-2.5e20, "-2.5E20"},
    {1e100, "1E100"},
    {1e-100, "1E-100"},
    {DBL_MAX, "1.79769313486232E308"},
    {4.9406564584124654e-324, "4.94065645841247E-324"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {HUGE_VAL, "INF"},
    {-HUGE_VAL, "-INF"},
};

TEST_P(FloatTextLocale, FloatToStrWritesTheTable) {
    for (const FloatCase& c : kFloatCases) {
        EXPECT_EQ(FloatToStr(c.value), Localised(c.text)) << "value " << c.value;
    }
}

// The expected value comes from strtod on the table's own "." text, not the localised one, because
// strtod follows the process locale, which is "C" unless something changes it.
TEST_P(FloatTextLocale, StrToFloatReadsWhatFloatToStrWrites) {
    for (const FloatCase& c : kFloatCases) {
        const std::string text = FloatToStr(c.value);
        const double back = StrToFloat(text);
        // NaN compares unequal even to itself, so it needs its own check and must skip the
        // comparisons below.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(back));
            continue;
        }
        // The text carries 15 digits; reading it gives the double nearest to that decimal, and the
        // largest double's text, which rounds up past it, gives the largest double.
        const double nearest = c.value == DBL_MAX ? DBL_MAX : std::strtod(c.text, nullptr);
        EXPECT_EQ(back, nearest) << text;
        // Writing again must give the same text even where the double has changed: 1.0 / 3 reads
        // back from "0.333333333333333" as a slightly smaller double.
        EXPECT_EQ(FloatToStr(back), text);
    }
}

TEST_P(FloatTextLocale, RoundTripOnRandomDoubles) {
    // The fixed seed gives both separators the same sequence, and lets a failure be repeated.
    std::mt19937_64 bits(20261215);
    std::uniform_real_distribution<double> exponent(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        // Half spread over the whole range of bit patterns, half over the magnitudes people meet.
        double value;
        if (i % 2 == 0) {
            const std::uint64_t raw = bits();
            std::memcpy(&value, &raw, sizeof value);
            // Random bit patterns include infinities and NaNs, for which the difference taken
            // below would be NaN and fail the comparison.
            if (!std::isfinite(value)) {
                continue;
            }
        } else {
            value = std::pow(10.0, exponent(bits)) * ((bits() & 1) ? -1 : 1);
        }
        const std::string text = FloatToStr(value);
        const double back = StrToFloat(text);
        // The first failure ends the test instead of flooding the output. The tolerance below is
        // relative: half a unit of the fifteenth digit weighs most just above a power of ten,
        // about 5e-15 of the value, and the rest is room for rounding on reading.
        ASSERT_EQ(FloatToStr(back), text) << value;
        // Fifteen digits keep the value within half a unit of the fifteenth digit.
        ASSERT_LE(std::fabs(back - value), std::fabs(value) * 5.1e-15) << text;
    }
}

TEST_P(FloatTextLocale, StrToFloatRejectsOtherTexts) {
    const char* bad[] = {"", " ", "-", "1e", "e5", "1.2.3", "1 2", "abc", "0x10", "1E+", "--1"};
    for (const char* text : bad) {
        const std::string t = Localised(text);
        try {
            StrToFloat(t);
            ADD_FAILURE() << "accepted '" << t << "'";
        } catch (const EConvertError& e) {
            // The message must quote the text as it was passed in, with the localised separator.
            EXPECT_EQ(e.Message(), "'" + t + "' is not a valid floating point value");
        }
    }
    // Blanks are accepted at both ends here, whereas StrToInt refuses "12 ". Further down, a value
    // too large throws but one too small reads as zero. One more unit in the fifteenth digit of
    // the largest double's text is already too large.
    EXPECT_EQ(StrToFloat(Localised(" 12.5 ")), 12.5);
    EXPECT_EQ(StrToFloat(Localised("-.5")), -0.5);
    EXPECT_EQ(StrToFloat(Localised("1.79769313486232E308")), DBL_MAX);
    EXPECT_THROW(StrToFloat(Localised("1.79769313486233E308")), EConvertError);
    EXPECT_THROW(StrToFloat("1E400"), EConvertError);
    EXPECT_EQ(StrToFloat("1E-400"), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Separators, FloatTextLocale, ::testing::Values(".", ","));

// The process's own locale (which the desktop sets, and Qt applies at start-up) changes no answer,
// also for texts beyond the range of a double.
TEST(FloatTexts, OutOfRangeTextsReadTheSameInEveryLocale) {
    struct Row {
        const char* locale;
        const char* separator;
    };
    for (const Row row : {Row{"C", "."}, Row{"de_DE.UTF-8", ","}, Row{"ru_RU.UTF-8", ","}}) {
        // Without this stop a missing locale would leave the previous one active, and the row
        // would prove nothing.
        ASSERT_NE(std::setlocale(LC_ALL, row.locale), nullptr)
            << "the locale " << row.locale << " is missing: scripts/deps.sh test makes it";
        SetDecimalSeparator(row.separator);
        const std::string sep = row.separator;
        EXPECT_THROW(StrToFloat("2" + sep + "5E308"), EConvertError) << row.locale;
        EXPECT_THROW(StrToFloat("-2" + sep + "5E308"), EConvertError) << row.locale;
        EXPECT_EQ(StrToFloat("1" + sep + "0E-400"), 0.0) << row.locale;
        EXPECT_EQ(StrToFloat("1" + sep + "79769313486232E308"), DBL_MAX) << row.locale;
        // This value is subnormal: strtod may flag such a result as out of range though it is
        // usable, so it must be neither refused nor turned into zero.
        EXPECT_EQ(StrToFloat("2" + sep + "5E-320"), 2.5E-320) << row.locale;
    }
    // The process locale is global as well, and the strtod call in the table test needs its "."
    // decimal point.
    std::setlocale(LC_ALL, "C");
    SetDecimalSeparator(".");
}

TEST(FloatTexts, TheOtherSeparatorIsNotADecimalPoint) {
    SetDecimalSeparator(",");
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
    SetDecimalSeparator(".");
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
}

TEST(CourseText, RoundsHalvesAwayFromZeroToWholeDegrees) {
    const FloatCase cases[] = {
        {0.0, "0"},
        {45.0, "45"},
        {359.5, "360"},
        {359.6, "360"},
        {359.4999, "359"},
        {0.4, "0"},
        {-0.4, "0"},
        {-0.0, "0"},
        {2.5, "3"},
        {-2.5, "-3"},
        {90.0, "90"},
        {0.49999999999999994, "0"},
        {1e20, "100000000000000000000"},
    };
    for (const FloatCase& c : cases) {
        EXPECT_EQ(FloatToFixedStr(c.value), c.text) << c.value;
    }
}

struct IntCase {
    const char* text;
    std::int32_t value;
};

// Hexadecimal digits fill all 32 bits and are read as two's complement, so "$FFFFFFFF" is -1 and a
// minus sign before it gives 1. Decimal texts must fit the signed range.
TEST(IntegerText, StrToIntReadsEveryAcceptedForm) {
    const IntCase cases[] = {
        {"0", 0},
        {"1", 1},
        {"+1", 1},
        {"-1", -1},
        {" 12", 12},
        {"   -12", -12},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"+2147483647", 2147483647},
        {"$A", 10},
        {"$a", 10},
        {"xff", 255},
        {"XFF", 255},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FFFFFFFF", -1},
        {"$7FFFFFFF", 2147483647},
        {"$80000000", std::numeric_limits<std::int32_t>::min()},
        {"-$80000000", std::numeric_limits<std::int32_t>::min()},
        {"-$FFFFFFFF", 1},
        {"-$1", -1},
        {"+$10", 16},
        {"$000000001", 1},
        {" -0x10", -16},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << "'" << c.text << "'";
    }
}

// Only leading spaces are skipped, and the sign must come directly before the digits or prefix.
// Hexadecimal is limited by value, not length: "$100000000" needs 33 bits, yet the equally long
// "$000000001" is accepted.
TEST(IntegerText, StrToIntRejectsEverythingElseWithTheMessage) {
    const char* bad[] = {"",     " ",   "+",          "-",           "$",           "x",          "0x",
                         "-0x",  "12 ", "1 2",        "\t1",         "1.0",         "1e3",        "abc",
                         "+-1",  "- 1", "2147483648", "-2147483649", "99999999999", "$100000000", "$G",
                         "0xx1", "$-1", "0b1"};
    for (const char* text : bad) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST(IntegerText, IntToStrWritesPlainDigits) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(42), "42");
    EXPECT_EQ(IntToStr(-7), "-7");
    // The minimum has no positive counterpart in 32 bits, so negating it before writing the digits
    // would overflow.
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int32_t>::max()), "2147483647");
}

} // namespace
