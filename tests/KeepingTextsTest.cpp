// The texts that keeping an exercise writes: CSV fields, the log's title and the record's rows.

#include "CsvText.h"
#include "LogWindow.h"
#include "SurveyRecord.h"

#include <gtest/gtest.h>

#include <cctype>

// Compares the kept texts byte for byte with literals, so a changed separator, line end or decimal
// sign fails here. Two tables drive parameterized tests, one for the quoting that CsvText does and
// one for what SpreadsheetCell does to a single value before it is written. The plain tests then
// cover whole records, the Russian noun after a number, and a SurveyRecord filled through FixTaken
// and DepthSounded and read back through Row, Line, LinesRun and Count. The order of those calls
// matters, because a later event takes its line or fix number from an earlier one.
struct CsvCase {
    const char* what;
    std::string field;
    std::string written;
};

class CsvFieldTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvFieldTest, IsQuotedOnlyWhenItMustBe) {
    // The field stands between two plain ones, so a missing or extra separator shows up as well:
    // the empty field must give "a,,b" and not "a,b".
    const CsvCase& c = GetParam();
    EXPECT_EQ(CsvText({{"a", c.field, "b"}}), "a," + c.written + ",b\r\n") << c.what;
}

// A comma, a quote, a line feed or a carriage return brings on the quotes. A leading space or a
// non-ASCII letter does not.
INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFieldTest,
    testing::Values(CsvCase{"plain text stays bare", "118.5", "118.5"}, CsvCase{"empty stays empty", "", ""},
                    CsvCase{"Cyrillic stays bare UTF-8", "г= Галс", "г= Галс"},
                    CsvCase{"a comma is quoted", "1,5", "\"1,5\""},
                    CsvCase{"a quote is doubled inside quotes", "a\"b", "\"a\"\"b\""},
                    CsvCase{"a line feed is kept inside quotes", "a\nb", "\"a\nb\""},
                    CsvCase{"a carriage return is kept inside quotes", "a\rb", "\"a\rb\""},
                    CsvCase{"a leading space needs no quotes", " a", " a"}));

struct CellCase {
    const char* what;
    std::string text;
    TCsvColumn column;
    std::string cell;
};

class SpreadsheetCellTest : public testing::TestWithParam<CellCase> {};

TEST_P(SpreadsheetCellTest, RunsNothingAndCarriesNoControlCharacters) {
    const CellCase& c = GetParam();
    EXPECT_EQ(SpreadsheetCell(c.text, c.column, ","), c.cell) << c.what;
}

// What a spreadsheet would take for a formula, however it is dressed, and what it shows as typed.
const std::string kReplaced = "\xEF\xBF\xBD"; // U+FFFD
const auto kText = TCsvColumn::Text;
const auto kNumber = TCsvColumn::Number;

// The apostrophe goes before the whole text, leading blanks included, when the first character
// after them is a formula sign, plain or full-width. A replaced NUL is passed over like a blank,
// so "\0=1" gets both the apostrophe and U+FFFD. A tab or CR at the very start is enough by
// itself, as "\tabc" shows. Number cells get no apostrophe: "-12,5" keeps its minus and only its
// comma becomes a point.
INSTANTIATE_TEST_SUITE_P(
    Cells, SpreadsheetCellTest,
    testing::Values(
        CellCase{"an equals sign first", "=1+1", kText, "'=1+1"},
        CellCase{"a plus first", "+7", kText, "'+7"}, CellCase{"a minus first", "-7", kText, "'-7"},
        CellCase{"an at sign first", "@SUM(A1)", kText, "'@SUM(A1)"},
        CellCase{"a tab first", "\tabc", kText, "'\tabc"}, CellCase{"a CR first", "\rabc", kText, "'\rabc"},
        CellCase{"after a space", " =1+1", kText, "' =1+1"},
        CellCase{"after spaces and a tab", "  \t+1", kText, "'  \t+1"},
        CellCase{"after a no-break space", "\u00A0=1", kText, "'\u00A0=1"},
        CellCase{"after an em space", "\u2003-1", kText, "'\u2003-1"},
        CellCase{"after an ideographic space", "\u3000@A1", kText, "'\u3000@A1"},
        CellCase{"after a zero-width space", "\u200B=1", kText, "'\u200B=1"},
        CellCase{"after a line feed", "\n=1", kText, "'\n=1"},
        CellCase{"a full-width equals sign", "\uFF1D1+1", kText, "'\uFF1D1+1"},
        CellCase{"a full-width plus", "\uFF0B1", kText, "'\uFF0B1"},
        CellCase{"a full-width minus", "\uFF0D1", kText, "'\uFF0D1"},
        CellCase{"a full-width at sign", "\uFF20A1", kText, "'\uFF20A1"},
        CellCase{"after a NUL, which is replaced", std::string("\0=1", 3), kText, "'" + kReplaced + "=1"},
        CellCase{"a control character inside is replaced", "a\x01z", kText, "a" + kReplaced + "z"},
        CellCase{"DEL is replaced", "a\x7Fz", kText, "a" + kReplaced + "z"},
        CellCase{"a C1 control (NEL) is replaced", "a\u0085z", kText, "a" + kReplaced + "z"},
        CellCase{"an escape sequence loses its escape", "\x1B[31mred", kText, kReplaced + "[31mred"},
        CellCase{"tab, CR and LF inside stay", "a\tb\r\nc", kText, "a\tb\r\nc"},
        CellCase{"a sign inside is no formula", "1-2", kText, "1-2"},
        CellCase{"a caption with an equals sign", "г= 1", kText, "г= 1"},
        CellCase{"spaces before plain text", "  abc", kText, "  abc"},
        CellCase{"a no-break space before plain text", "\u00A0abc", kText, "\u00A0abc"},
        CellCase{"empty", "", kText, ""}, CellCase{"Cyrillic", "Галс 2", kText, "Галс 2"},
        CellCase{"a number keeps its sign", "-12,5", kNumber, "-12.5"},
        CellCase{"a number is no text", "+3", kNumber, "+3"}),
    [](const testing::TestParamInfo<CellCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name and wants
        // no duplicates, so "a tab first" becomes "a_tab_first". Two descriptions that differ only
        // in punctuation would collide.
        std::string name;
        // The cast matters because std::isalnum is undefined for a negative char, which a
        // non-ASCII byte can be.
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

TEST(CsvText, EveryRecordEndsWithCrLf) {
    // A record without fields still takes its line end, hence the bare CRLF at the end.
    EXPECT_EQ(CsvText({{"x", "y"}, {"1", "2"}, {}}), "x,y\r\n1,2\r\n\r\n");
}

TEST(RecordCountText, NounAgreesWithTheNumber) {
    // The last two digits decide before the last one does: 11 to 14 take "записей", so 111 differs
    // from 101 and 21, which end in 1 and take "запись".
    const std::pair<int, const char*> cases[] = {
        {0, "0 записей"},      {1, "1 запись"},    {2, "2 записи"},      {4, "4 записи"},
        {5, "5 записей"},      {11, "11 записей"}, {12, "12 записей"},   {14, "14 записей"},
        {21, "21 запись"},     {22, "22 записи"},  {111, "111 записей"}, {101, "101 запись"},
        {1004, "1004 записи"},
    };
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(RecordCountText(count), text) << count;
    }
}

TEST(SurveyRecord, CarriesTheLineAndTheNewestFixToSoundings) {
    SurveyRecord record;
    std::vector<std::string> added;
    // Row is called from inside the callback, so the event must be complete enough to print by the
    // time OnAdded runs.
    record.OnAdded = [&](const SurveyEvent& e) { added.push_back(record.Row(e)[0]); };
    record.FixTaken(1, "г= 7, \"А\"", "118.5", "402.5", 6, 260, "3", 1);
    record.DepthSounded(6, 230, "9", 4);
    record.FixTaken(2, "", "118.5", "362.5", 6, 220, "0", 4);
    record.FixTaken(1, "г= 8", "78.5", "362.5", -34, 220, "5", 4);

    ASSERT_EQ(record.Events().size(), size_t(4));
    // The "г= " prefix is dropped from the line's name. Northings grow upwards while chart y grows
    // downwards, so without SetGround 402.5 is written as 1000 - 402.5 = 597.5, and 260 as 740.
    EXPECT_EQ(record.Row(record.Events()[0]),
              (std::vector<std::string>{"ОМС", "7, \"А\"", "1", "1", "118.5", "597.5", "6", "740", "3"}));
    // A sounding has no vessel place, so those two columns stay empty. Its line and fix number, 1,
    // come from the fix before it.
    EXPECT_EQ(record.Row(record.Events()[1]),
              (std::vector<std::string>{"глубина", "7, \"А\"", "1", "4", "", "", "6", "770", "9"}));
    EXPECT_EQ(record.Line(record.Events()[2]), "7, \"А\"");
    EXPECT_EQ(record.Line(record.Events()[3]), "8");
    EXPECT_EQ(record.LinesRun(), (std::vector<std::string>{"7, \"А\"", "8"}));
    EXPECT_EQ(record.Count(SurveyEvent::Kind::Fix), 3);
    EXPECT_EQ(record.Count(SurveyEvent::Kind::Sounding), 1);
    EXPECT_EQ(added, (std::vector<std::string>{"ОМС", "глубина", "ОМС", "ОМС"}));
    EXPECT_EQ(SurveyRecord::Columns().size(), record.Row(record.Events()[0]).size());
}

// The log's places are eastings and northings in metres, to the centimetre: at 2.5 m a chart unit,
// from a georeferenced origin, a depth's tracing place carried onto the chart by the sheet's corner.
TEST(SurveyRecord, GivesPlacesInMetresOnTheGround) {
    SurveyRecord record;
    SurveyRules::GroundFrame ground = SurveyRules::GroundFrame::Local(2.5);
    ground.eastOrigin = 412000;
    ground.northOrigin = 6210000;
    record.SetGround(ground, 100, 100);
    record.FixTaken(1, "г= 1", "118.5", "402.123", 6, 260, "3", 1);
    const std::vector<std::string> row = record.Row(record.Events()[0]);
    // East is 412000 + 118.5 * 2.5 = 412296.25. North is 6210000 - 402.123 * 2.5 = 6208994.6925,
    // rounded to centimetres.
    EXPECT_EQ(row[4], "412296.25");
    EXPECT_EQ(row[5], "6208994.69");
    // The sheet's corner is added before scaling: (6 + 100) * 2.5 = 265 east of the origin, and
    // (260 + 100) * 2.5 = 900 south of it. Whole metres are written without decimals.
    EXPECT_EQ(row[6], "412265");
    EXPECT_EQ(row[7], "6209100");
}
