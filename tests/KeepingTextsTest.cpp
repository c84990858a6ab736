// The texts that keeping an exercise writes: CSV fields, the log's title and the record's rows.

#include "CsvText.h"
#include "LogWindow.h"
#include "SurveyRecord.h"

#include <gtest/gtest.h>

struct CsvCase {
    const char* what;
    std::string field;
    std::string written;
};

class CsvFieldTest : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvFieldTest, IsQuotedOnlyWhenItMustBe) {
    const CsvCase& c = GetParam();
    EXPECT_EQ(CsvText({{"a", c.field, "b"}}), "a," + c.written + ",b\r\n") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CsvFieldTest,
    testing::Values(CsvCase{"plain text stays bare", "118.5", "118.5"}, CsvCase{"empty stays empty", "", ""},
                    CsvCase{"Cyrillic stays bare UTF-8", "г= Галс", "г= Галс"},
                    CsvCase{"a comma is quoted", "1,5", "\"1,5\""},
                    CsvCase{"a quote is doubled inside quotes", "a\"b", "\"a\"\"b\""},
                    CsvCase{"a line feed is kept inside quotes", "a\nb", "\"a\nb\""},
                    CsvCase{"a carriage return is kept inside quotes", "a\rb", "\"a\rb\""},
                    CsvCase{"a leading space needs no quotes", " a", " a"}));

TEST(CsvText, EveryRecordEndsWithCrLf) {
    EXPECT_EQ(CsvText({{"x", "y"}, {"1", "2"}, {}}), "x,y\r\n1,2\r\n\r\n");
}

TEST(RecordCountText, NounAgreesWithTheNumber) {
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
    record.OnAdded = [&](const SurveyEvent& e) { added.push_back(record.Row(e)[0]); };
    record.FixTaken(1, "г= 7, \"А\"", "118.5", "402.5", 6, 260, "3", 1);
    record.DepthSounded(6, 230, "9", 4);
    record.FixTaken(2, "", "118.5", "362.5", 6, 220, "0", 4);
    record.FixTaken(1, "г= 8", "78.5", "362.5", -34, 220, "5", 4);

    ASSERT_EQ(record.Events().size(), size_t(4));
    EXPECT_EQ(record.Row(record.Events()[0]),
              (std::vector<std::string>{"ОМС", "7, \"А\"", "1", "1", "118.5", "402.5", "6", "260", "3"}));
    EXPECT_EQ(record.Row(record.Events()[1]),
              (std::vector<std::string>{"промер", "7, \"А\"", "1", "4", "", "", "6", "230", "9"}));
    EXPECT_EQ(record.Line(record.Events()[2]), "7, \"А\"");
    EXPECT_EQ(record.Line(record.Events()[3]), "8");
    EXPECT_EQ(record.LinesRun(), (std::vector<std::string>{"7, \"А\"", "8"}));
    EXPECT_EQ(record.Count(SurveyEvent::Kind::Fix), 3);
    EXPECT_EQ(record.Count(SurveyEvent::Kind::Sounding), 1);
    EXPECT_EQ(added, (std::vector<std::string>{"ОМС", "промер", "ОМС", "ОМС"}));
    EXPECT_EQ(SurveyRecord::Columns().size(), record.Row(record.Events()[0]).size());
}
