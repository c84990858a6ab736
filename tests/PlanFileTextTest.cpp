// The plan file as bytes, without a window: the documented example loads, a written plan reads back
// the same, and every kind of bad file is refused with a message that says what is wrong.

#include "PlanFile.h"
#include "SurveyPlan.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#ifndef PLAN_FORMAT_DOC
#error "the build names docs/PLAN-FORMAT.md"
#endif

using SurveyRules::PlannedLine;
using SurveyRules::SurveyPlan;

namespace {

// The argument is pasted in as raw text between the brackets of an otherwise valid version 1 plan.
// A caller can therefore pass broken JSON such as a bare NaN, has to put its own commas between
// lines, and gets an empty array for an empty string.
std::string WithLines(const std::string& lines) {
    return R"({"format": "lovremina-plan", "version": 1, "lines": [)" + lines + "]}";
}

} // namespace

TEST(PlanFileText, TheDocumentedExampleLoads) {
    // A path that does not open leaves the text empty, so the search for the fence finds nothing
    // and the first ASSERT stops the test.
    std::ifstream doc(PLAN_FORMAT_DOC);
    std::stringstream all;
    all << doc.rdbuf();
    const std::string text = all.str();
    const std::size_t start = text.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence with its newline is 8 characters long. Searching from start + 8 steps over
    // it, so the next three backticks found are the closing ones, and the same 8 comes off the
    // length of the cut.
    const std::size_t end = text.find("```", start + 8);
    const PlanReading reading = ReadPlan(text.substr(start + 8, end - start - 8));
    ASSERT_TRUE(reading.Plan) << reading.Problem;
    ASSERT_EQ(reading.Plan->lines.size(), 3u);
    EXPECT_EQ(reading.Plan->lines[0].interval, 20);
    EXPECT_EQ(reading.Plan->lines[1].interval, std::nullopt);
    EXPECT_EQ(reading.Plan->lines[2].tolerance, 10);
    EXPECT_EQ(reading.Plan->lines[1].start.x, 418.5);
}

TEST(PlanFileText, AWrittenPlanReadsBackTheSame) {
    SurveyPlan plan;
    PlannedLine line;
    // The lowest 32-bit number, written as a subtraction because 2147483648 by itself does not fit
    // a 32-bit int.
    line.number = -2147483647 - 1;
    // 0.1 + 0.2 and 1.0 / 3 have no short decimal form: a writer that rounded to a few digits
    // would fail the exact comparison below. The two millions must still load, while the refusal
    // rows expect 1000000.5 to be out of range.
    line.start = {0.1 + 0.2, -1e6};
    line.end = {1e6, 1.0 / 3};
    line.tolerance = 0;
    line.interval = 1000000;
    plan.lines.push_back(line);
    // push_back stored a copy, so the same object serves for the second line. It keeps the first
    // line's start and end, which the format allows as long as the numbers differ.
    line.number = 2147483647;
    // Without the reset the second line would carry 1000000 over, and a missing interval would not
    // be tried.
    line.interval.reset();
    line.tolerance = 10000;
    plan.lines.push_back(line);
    const PlanReading reading = ReadPlan(PlanFileText(plan));
    ASSERT_TRUE(reading.Plan) << reading.Problem;
    EXPECT_EQ(*reading.Plan, plan);
    // A plan with no lines is valid and must come back as an empty plan, not as a refusal.
    const PlanReading none = ReadPlan(PlanFileText({}));
    ASSERT_TRUE(none.Plan) << none.Problem;
    EXPECT_TRUE(none.Plan->lines.empty());
}

struct RefusalRow {
    const char* what;
    std::string text;
    const char* problem; // a part of the message
};

class PlanFileRefusals : public testing::TestWithParam<RefusalRow> {};

// Both checks are EXPECT, so a row that wrongly loads still prints whatever message came with it.
TEST_P(PlanFileRefusals, AreNamedInTheMessage) {
    const PlanReading reading = ReadPlan(GetParam().text);
    EXPECT_FALSE(reading.Plan);
    EXPECT_NE(reading.Problem.find(GetParam().problem), std::string::npos) << reading.Problem;
}

const std::string kLine = R"({"number": 1, "start": [0, 0], "end": [100, 0]})";

// Rows aim at one fault each, so the expected words point to one check. The cut at 40 characters
// ends just after "version": and before its value. 1e999 overflows a double and is refused as
// JSON, whereas 1000000.5 parses and fails on range. The too large row adds 2^20 spaces, which
// JSON permits after a value, so only the size is at fault.
INSTANTIATE_TEST_SUITE_P(
    Rows, PlanFileRefusals,
    testing::Values(
        RefusalRow{"empty", "", "файл пуст"}, RefusalRow{"not JSON", "plan", "это не JSON"},
        RefusalRow{"cut short", WithLines(kLine).substr(0, 40), "это не JSON или файл обрезан"},
        RefusalRow{"an array", "[]", "не объект JSON"},
        RefusalRow{"another format", R"({"format": "lovremina-exercise", "version": 1, "lines": []})",
                   "формат не «lovremina-plan»"},
        RefusalRow{"newer", R"({"format": "lovremina-plan", "version": 2, "lines": []})", "новее"},
        RefusalRow{"no lines", R"({"format": "lovremina-plan", "version": 1})", "нет поля «lines»"},
        RefusalRow{"lines not an array", R"({"format": "lovremina-plan", "version": 1, "lines": {}})",
                   "не массив"},
        RefusalRow{"no number", WithLines(R"({"start": [0, 0], "end": [1, 0]})"), "нет поля «number»"},
        RefusalRow{"no end", WithLines(R"({"number": 1, "start": [0, 0]})"), "нет поля «end»"},
        RefusalRow{"number as text", WithLines(R"({"number": "1", "start": [0, 0], "end": [1, 0]})"),
                   "номер — не число"},
        RefusalRow{"point of one number", WithLines(R"({"number": 1, "start": [0], "end": [1, 0]})"),
                   "не пара чисел"},
        RefusalRow{"NaN", WithLines(R"({"number": 1, "start": [NaN, 0], "end": [1, 0]})"), "это не JSON"},
        RefusalRow{"infinite", WithLines(R"({"number": 1, "start": [1e999, 0], "end": [1, 0]})"),
                   "это не JSON"},
        RefusalRow{"huge", WithLines(R"({"number": 1, "start": [1000000.5, 0], "end": [1, 0]})"),
                   "начало: x 1000000.5 вне пределов"},
        RefusalRow{"number beyond 32 bits",
                   WithLines(R"({"number": 2147483648, "start": [0, 0], "end": [1, 0]})"), "вне пределов"},
        RefusalRow{"fractional number", WithLines(R"({"number": 1.5, "start": [0, 0], "end": [1, 0]})"),
                   "не целое число"},
        RefusalRow{"negative tolerance",
                   WithLines(R"({"number": 1, "start": [0, 0], "end": [1, 0], "tolerance": -1})"), "допуск"},
        RefusalRow{"zero interval",
                   WithLines(R"({"number": 1, "start": [0, 0], "end": [1, 0], "interval": 0})"), "интервал"},
        RefusalRow{"same number twice", WithLines(kLine + "," + kLine), "номер галса 1 встречается дважды"},
        RefusalRow{"no length", WithLines(R"({"number": 1, "start": [5, 5], "end": [5, 5]})"),
                   "начало и конец совпадают"},
        RefusalRow{"too many lines",
                   [] {
                       std::string lines;
                       // 1001 is one more than the limit. The numbers 0 to 1000 are distinct and
                       // each line has length, so the count is the only thing to refuse.
                       for (int i = 0; i < 1001; ++i) {
                           lines += i ? "," : "";
                           lines += R"({"number": )";
                           lines += std::to_string(i);
                           lines += R"(, "start": [0, 0], "end": [1, 0]})";
                       }
                       return WithLines(lines);
                   }(),
                   "больше предела в 1000"},
        RefusalRow{"too large", WithLines(kLine) + std::string(std::size_t(1) << 20, ' '),
                   "больше предела в 1 МБ"}),
    [](const testing::TestParamInfo<RefusalRow>& info) {
        // GoogleTest does not accept spaces in parameter names, so "not JSON" becomes "not_JSON".
        // Names must also stay unique within the suite: two rows whose texts differ only in
        // punctuation would clash.
        std::string name;
        for (const char* c = info.param.what; *c; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

// Where the chart lies on the ground: a unit's size and a georeference, checked through PROJ, which
// takes only a projected system in metres east and north and names it; written, it reads back the same.
TEST(PlanFileText, TheGroundIsCheckedAndNamed) {
    struct Row {
        const char* ground;
        const char* problem; // the start of the problem said; null when the plan loads
    };
    // This text brings its own brackets, unlike the argument of WithLines.
    const std::string lines = "[{\"number\": 1, \"start\": [0, 0], \"end\": [10, 0]}]";
    for (const Row& row : {
             Row{"{\"unit\": 2.5}", nullptr},
             Row{"{\"unit\": 2, \"origin\": [412000, 6210000], \"crs\": \"EPSG:32637\"}", nullptr},
             Row{"{\"unit\": 0}", "размер единицы карты на местности должен быть больше нуля"},
             Row{"{\"unit\": -1}", "размер единицы карты на местности, м -1 вне пределов"},
             Row{"{\"crs\": \"EPSG:4326\"}", "система координат «EPSG:4326» не проекция"},
             Row{"{\"crs\": \"EPSG:2249\"}", "система координат «EPSG:2249» не в метрах"},
             Row{"{\"crs\": \"не система\"}", "система координат «не система» неизвестна"},
             Row{"{\"origin\": [1]}", "начало координат — не пара чисел"},
             Row{"5", "поле «ground» — не объект"},
         }) {
        const PlanReading reading = ReadPlan("{\"format\": \"lovremina-plan\", \"version\": 1, \"ground\": " +
                                             std::string(row.ground) + ", \"lines\": " + lines + "}");
        if (row.problem == nullptr) {
            ASSERT_TRUE(reading.Plan) << row.ground << ": " << reading.Problem;
            ASSERT_TRUE(reading.Plan->ground) << row.ground;
            const PlanReading again = ReadPlan(PlanFileText(*reading.Plan));
            ASSERT_TRUE(again.Plan) << again.Problem;
            EXPECT_EQ(again.Plan->ground, reading.Plan->ground) << row.ground;
        } else {
            EXPECT_FALSE(reading.Plan) << row.ground;
            // Only the beginning is compared, so a message may go on with details after the
            // expected words.
            EXPECT_EQ(reading.Problem.substr(0, std::string(row.problem).size()), row.problem) << row.ground;
        }
    }
    const PlanReading utm =
        ReadPlan("{\"format\": \"lovremina-plan\", \"version\": 1, \"ground\": {\"unit\": 2, "
                 "\"origin\": [412000, 6210000], \"crs\": \"EPSG:32637\"}, \"lines\": " +
                 lines + "}");
    ASSERT_TRUE(utm.Plan);
    const SurveyRules::GroundFrame& ground = *utm.Plan->ground;
    // The plan gives only the code EPSG:32637; the name is filled in during reading.
    EXPECT_EQ(ground.crsName, "WGS 84 / UTM zone 37N");
    // East is 412000 + 10 * 2 = 412020. North is 6210000 - 10 * 2 = 6209980, because chart y grows
    // southwards while northing grows northwards.
    EXPECT_EQ(ground.East(10), 412020);
    EXPECT_EQ(ground.North(10), 6209980);
    // A plan that says nothing of the ground leaves the exercise's own.
    const PlanReading plain = ReadPlan(WithLines(lines.substr(1, lines.size() - 2)));
    ASSERT_TRUE(plain.Plan);
    EXPECT_FALSE(plain.Plan->ground);
}
