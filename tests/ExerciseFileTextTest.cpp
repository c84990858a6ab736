// The exercise file as bytes, without a window: the documented example loads, texts and numbers come
// back bit for bit, and each limit lets its last value in and refuses the next.

#include "ExerciseFile.h"
#include "SeabedRecord.h"
#include "SurveyJournal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#ifndef EXERCISE_FORMAT_DOC
#error "the build names docs/EXERCISE-FORMAT.md"
#endif

namespace {

// The header has neither trainee, plan, ground nor sea bed, so a test that wants one of them
// builds its own ExerciseHeader instead.
std::string Saved(const SurveyJournal& journal) {
    return ExerciseFileText(journal, {"lovremina test", "2026-12-16T12:00:00Z", 525, 530, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt});
}

// A file of one event, given as its JSON array, after the switch was turned on.
std::string WithEvent(const std::string& event) {
    // The switch event is always the first in the array, so the event under test is the second,
    // and messages about it begin with "событие 2". Version 1 is written with none of the optional
    // header keys, which makes this the old kind of file too.
    return "{\"format\": \"lovremina-exercise\", \"version\": 1, \"program\": \"p\", \"saved\": \"s\", "
           "\"client\": {\"width\": 525, \"height\": 530}, \"events\": [[\"switch\", true, 0], " +
           event + "]}";
}

// The two counts differ on purpose: a limit measured in bytes, code points or UTF-16 units gives
// three different answers for a text of these.
const char* const kEmoji = "\U0001F600"; // two UTF-16 units, four bytes

std::string Repeated(const std::string& text, std::size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

} // namespace

// The example is read out of the document itself at run time, so an edit to the documented JSON
// that the reader refuses fails here. Only the first json block is taken, and the expected values
// below belong to it.
TEST(ExerciseFileText, TheDocumentedExampleLoads) {
    std::ifstream doc(EXERCISE_FORMAT_DOC);
    std::stringstream all;
    all << doc.rdbuf();
    const std::string text = all.str();
    const std::size_t start = text.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The search begins past the opening fence, whose "```json" and newline are 8 characters; from
    // start itself it would find the opening fence again.
    const std::size_t end = text.find("```", start + 8);
    // The length leaves out both fences: with start 100 and end 400 it takes 292 characters, from
    // 108 to 399.
    const ExerciseReading reading = ReadExercise(text.substr(start + 8, end - start - 8));
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    EXPECT_EQ(reading.Journal->Size(), 9u);
    EXPECT_EQ(reading.Header.ClientWidth, 525);
    EXPECT_EQ(reading.Header.Trainee, "Иванова Анна");
    ASSERT_TRUE(reading.Header.Plan);
    // This has to stop the test on a wrong size, because the next line indexes the first element.
    ASSERT_EQ(reading.Header.Plan->lines.size(), 1u);
    EXPECT_EQ(reading.Header.Plan->lines[0].interval, 20);
}

// The plan in force and the trainee's name go with the exercise, the plan's numbers bit for bit; a
// file saved without either says so, and an old file says nothing, so the ones in force stay.
TEST(ExerciseFileText, ThePlanAndTheTraineeTravelWithTheExercise) {
    SurveyJournal journal;
    journal.Add(JournalEvent::Switched(true, 0));
    SurveyRules::SurveyPlan plan;
    // 0.1 + 0.2 is 0.30000000000000004, not 0.3, so a writer that rounds to fewer than 17
    // significant digits fails the comparison. The second line covers a negative number, large
    // coordinates of both signs and no interval at all.
    plan.lines.push_back({3, {118.5, 0.1 + 0.2}, {418.5, 402.5}, 7.25, 20});
    plan.lines.push_back({-4, {-1e6, 1e6}, {1, 2}, 0, std::nullopt});
    ExerciseHeader header{"lovremina test", "2026-12-16T12:00:00Z", 525,          530,
                          std::nullopt,     std::nullopt,           std::nullopt, std::nullopt};
    // Quotes and a newline inside the name have to be escaped in JSON, and the Cyrillic letters
    // take more than one byte each.
    header.Trainee = "Петров \"Пётр\"\nВторая строка";
    header.Plan = plan;
    header.Ground = SurveyRules::GroundFrame::Local(2.5);
    header.Ground->eastOrigin = 0.1 + 0.2;
    ExerciseReading reading = ReadExercise(ExerciseFileText(journal, header));
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    EXPECT_EQ(reading.Header.Trainee, header.Trainee);
    EXPECT_EQ(reading.Header.Plan, plan);
    EXPECT_EQ(reading.Header.Ground, header.Ground);

    // An absent value has two outcomes. A file saved without a trainee, plan or ground reads back
    // as engaged optionals holding an empty name, an empty plan and a default frame; the version 1
    // text further down leaves the optionals disengaged. A caller can therefore tell "none" from
    // "not said".
    header.Trainee.reset();
    header.Plan.reset();
    header.Ground.reset();
    reading = ReadExercise(ExerciseFileText(journal, header));
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    EXPECT_EQ(reading.Header.Trainee, "");
    EXPECT_EQ(reading.Header.Ground, SurveyRules::GroundFrame());
    ASSERT_TRUE(reading.Header.Plan);
    EXPECT_TRUE(reading.Header.Plan->lines.empty());

    reading = ReadExercise(WithEvent("[\"dial\", true, 45]"));
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    EXPECT_FALSE(reading.Header.Trainee);
    EXPECT_FALSE(reading.Header.Plan);
    EXPECT_FALSE(reading.Header.Ground);
}

// The keys are pasted straight before "events", so a row that isn't empty must end with a comma
// and a space. The problem column decides both checks: the wording and whether a journal is
// returned.
struct HeaderRow {
    const char* what;
    std::string keys;    // what the file holds beside the required header
    std::string problem; // the start of the problem said, or empty when the file loads
};

class ExerciseFileWithPlan : public testing::TestWithParam<HeaderRow> {};

// Just the start of the message is compared, so a row needn't repeat its tail. For a row that
// should load, the prefix is empty and this comparison passes whatever was said; the check on
// Journal is the one that catches an unexpected refusal.
TEST_P(ExerciseFileWithPlan, IsCheckedAsAPlanFileIs) {
    const std::string text = "{\"format\": \"lovremina-exercise\", \"version\": 2, \"program\": \"p\", "
                             "\"saved\": \"s\", \"client\": {\"width\": 525, \"height\": 530}, " +
                             GetParam().keys + "\"events\": []}";
    const ExerciseReading reading = ReadExercise(text);
    EXPECT_EQ(reading.Problem.substr(0, GetParam().problem.size()), GetParam().problem);
    EXPECT_EQ(reading.Journal.has_value(), GetParam().problem.empty()) << reading.Problem;
}

// The plan object is left open here: each row that uses it adds the array of lines and the closing
// brace.
const std::string kPlanStart = "{\"format\": \"lovremina-plan\", \"version\": 1, \"lines\": ";

// The name limit is tried from both sides: kTraineeTextLimit letters load and one more is refused.
// A fault inside the plan is reported behind the words "план в файле", while a plan of the wrong
// JSON type is reported as a fault of the field.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExerciseFileWithPlan,
    testing::Values(
        HeaderRow{"neither", "", ""}, HeaderRow{"a null plan", "\"plan\": null, ", ""},
        HeaderRow{"a plan",
                  "\"plan\": " + kPlanStart + "[{\"number\": 1, \"start\": [0, 0], \"end\": [1, 0]}]}, ", ""},
        HeaderRow{"a plan of two lines numbered alike",
                  "\"plan\": " + kPlanStart +
                      "[{\"number\": 1, \"start\": [0, 0], \"end\": [1, 0]}, "
                      "{\"number\": 1, \"start\": [0, 5], \"end\": [1, 5]}]}, ",
                  "план в файле: номер галса 1 встречается дважды"},
        HeaderRow{"a plan that is a number", "\"plan\": 5, ", "поле «plan» — не объект и не null"},
        HeaderRow{"a plan of another format", "\"plan\": {\"format\": \"x\"}, ",
                  "план в файле: это не файл плана"},
        HeaderRow{"a name at the limit", "\"trainee\": \"" + std::string(kTraineeTextLimit, 'a') + "\", ",
                  ""},
        HeaderRow{"a name over it", "\"trainee\": \"" + std::string(kTraineeTextLimit + 1, 'a') + "\", ",
                  "имя обучаемого длиннее 1000 знаков"},
        HeaderRow{"a name that is a number", "\"trainee\": 5, ", "поле «trainee» — не строка"}),
    [](const testing::TestParamInfo<HeaderRow>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name and wants
        // each name unique, so "a null plan" becomes "a_null_plan". Two descriptions that differ
        // only in punctuation would collide. The cast is needed because isalnum is undefined for a
        // negative char.
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// The numbers sit where printing or parsing tends to lose a bit: the last double below 180, the
// smallest positive subnormal, and the next double after 1. The texts hold a quote, a backslash,
// control characters, multi-byte letters, nothing at all, and the full length allowed.
TEST(ExerciseFileText, TextsAndNumbersComeBackBitForBit) {
    SurveyJournal journal;
    journal.Add(JournalEvent::Switched(true, 0.1 + 0.2));
    journal.Add(JournalEvent::DialTurned(true, std::nextafter(180.0, 0.0)));
    journal.Add(JournalEvent::DialTurned(true, std::numeric_limits<double>::denorm_min()));
    journal.Add(JournalEvent::Ticked(std::nextafter(1.0, 2.0)));
    for (const std::string& text : {std::string("\"\\\x01\n\t"), std::string("Галс «2»"), std::string(),
                                    std::string(kLineTextLimit, 'x')}) {
        // The text goes into the journal first, and the event is built from what AddText returns,
        // so both must belong to the same journal.
        journal.Add(JournalEvent::LineEnded(journal.AddText(text)));
    }
    const ExerciseReading reading = ReadExercise(Saved(journal));
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    EXPECT_TRUE(*reading.Journal == journal);
    // Comparing bit patterns is stricter than == on doubles, which takes 0.0 and -0.0 for equal.
    EXPECT_EQ(std::bit_cast<std::uint64_t>((*reading.Journal)[0].Value()),
              std::bit_cast<std::uint64_t>(0.1 + 0.2));
}

// The sea bed goes with the exercise as its seed and the parameters that make it, bit for bit; a file
// saved on the random digit says nothing of it, as files always did.
TEST(ExerciseFileText, TheSeaBedTravelsWithTheExerciseBitForBit) {
    SurveyJournal journal;
    journal.Add(JournalEvent::Switched(true, 0));
    ExerciseHeader header{"lovremina test",
                          "2026-12-16T12:00:00Z",
                          525,
                          530,
                          "",
                          std::nullopt,
                          std::nullopt,
                          SurveyRules::SeabedChoice::FromSeed(42)};
    // Changed after FromSeed has filled the parameters, so the bed no longer matches what its seed
    // alone gives. A reader that rebuilt the parameters from seed 42 instead of reading them would
    // fail the equality below.
    header.Seabed->parameters.slopeX = 0.1 + 0.2; // a double with no short decimal form
    const std::string text = ExerciseFileText(journal, header);
    const ExerciseReading reading = ReadExercise(text);
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    ASSERT_TRUE(reading.Header.Seabed);
    EXPECT_TRUE(*reading.Header.Seabed == *header.Seabed);
    EXPECT_EQ(reading.Header.Seabed->seed, 42u);
    EXPECT_EQ(reading.Header.Seabed->parameters.shoals.size(), 3u);

    EXPECT_EQ(text.find("tide"), std::string::npos); // a bed without a tide is written as it always was

    // A tide of either form comes back to the bit, over a bed or a grid.
    SurveyRules::Tide waves;
    waves.startHours = 1.0 / 3;
    waves.meanLevel = -0.1;
    // Each constituent is amplitude, period and phase, and the second one has a negative phase and
    // an amplitude with no short decimal form.
    waves.constituents = {{1.25, 12.42, 40}, {0.1 + 0.2, 12, -75.5}};
    SurveyRules::Tide curve;
    curve.startHours = -2;
    curve.curve = {{0, 0.2}, {1.5, 0.1 + 0.2}, {12.4, -1}};
    SurveyRules::SeabedChoice grid;
    grid.seed = 3;
    grid.gridName = "bed.tif";
    grid.gridPath = "/tmp/bed.tif";
    // 64 characters is the length of a SHA-256 digest in hexadecimal.
    grid.gridSha256 = std::string(64, 'a');
    for (const SurveyRules::Tide& tide : {waves, curve}) {
        // Two tides over two beds make four round trips. The bed is taken by value, so the tide
        // set on it doesn't stay on the original for the next pass.
        for (SurveyRules::SeabedChoice bed : {*header.Seabed, grid}) {
            bed.tide = tide;
            ExerciseHeader tidal = header;
            tidal.Seabed = bed;
            const ExerciseReading back = ReadExercise(ExerciseFileText(journal, tidal));
            ASSERT_TRUE(back.Journal) << back.Problem;
            ASSERT_TRUE(back.Header.Seabed && back.Header.Seabed->tide);
            EXPECT_TRUE(*back.Header.Seabed == bed);
        }
    }

    const std::string plain = Saved(journal);
    EXPECT_EQ(plain.find("seabed"), std::string::npos);
    EXPECT_FALSE(ReadExercise(plain).Header.Seabed);
}

// A bed that would divide by nought, or is no bed, is refused with the field named; null is none.
TEST(ExerciseFileText, ABadSeaBedIsRefused) {
    // The one valid bed from which the other object rows are made by a single replacement, so a
    // refusal can be put down to that change. The pair "}}" occurs in it once, at the very end,
    // which lets the tide rows use it as the place to insert.
    const std::string good =
        "{\"kind\": \"synthetic\", \"seed\": 1, \"base\": 6, \"slope\": [0, 0], "
        "\"shoals\": [{\"centre\": [1, 2], \"radius\": 40, \"height\": 2}], "
        "\"channel\": {\"through\": [0, 0], \"course\": 10, \"depth\": 2, \"width\": 30}}";
    const auto file = [](const std::string& seabed) {
        return "{\"format\": \"lovremina-exercise\", \"version\": 2, \"program\": \"p\", \"saved\": \"s\", "
               "\"client\": {\"width\": 525, \"height\": 530}, \"seabed\": " +
               seabed + ", \"events\": []}";
    };
    // Only the first occurrence is replaced. EXPECT_NE is used since ASSERT_NE can't return from a
    // lambda that gives a string; it names the missing pattern before replace throws out_of_range
    // on npos.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Row {
        std::string seabed;
        bool loads;
    };
    // The replacement for "}}" begins with a brace that closes the channel, and ends by closing
    // the tide and the bed. The refused tides have a period of 0, two points at the same hour, a
    // height of 21, a mean beside a curve, three constituents where two are accepted, and a number
    // in place of an object.
    const Row rows[] = {
        {good, true},
        {"null", true},
        {"5", false},
        {with("\"synthetic\"", "\"grid\""), false},
        {with("\"seed\": 1", "\"seed\": 1.5"), false},
        {with("\"seed\": 1", "\"seed\": -1"), false},
        {with("\"radius\": 40", "\"radius\": 0"), false},
        {with("\"width\": 30", "\"width\": 0"), false},
        {with("\"slope\": [0, 0]", "\"slope\": [0]"), false},
        {with("\"base\": 6, ", ""), false},
        {with("\"shoals\": [{", "\"shoals\": [1, {"), false},
        {with("}}", "}, \"tide\": {\"start\": 0, \"mean\": 0.5, \"constituents\": [{\"amplitude\": 1, "
                    "\"period\": 12.42, \"phase\": 0}]}}"),
         true},
        {with("}}", "}, \"tide\": {\"start\": 0, \"curve\": [[0, 1], [2, 1.5]]}}"), true},
        {with("}}", "}, \"tide\": {\"start\": 0, \"mean\": 0, \"constituents\": [{\"amplitude\": 1, "
                    "\"period\": 0, \"phase\": 0}]}}"),
         false},
        {with("}}", "}, \"tide\": {\"start\": 0, \"curve\": [[2, 1], [2, 1.5]]}}"), false},
        {with("}}", "}, \"tide\": {\"start\": 0, \"curve\": [[0, 1], [2, 21]]}}"), false},
        {with("}}", "}, \"tide\": {\"start\": 0, \"mean\": 0, \"curve\": [[0, 1], [2, 1]]}}"), false},
        {with("}}", "}, \"tide\": {\"start\": 0, \"mean\": 0, \"constituents\": [{\"amplitude\": 1, "
                    "\"period\": 1, \"phase\": 0}, {\"amplitude\": 1, \"period\": 2, \"phase\": 0}, "
                    "{\"amplitude\": 1, \"period\": 3, \"phase\": 0}]}}"),
         false},
        {with("}}", "}, \"tide\": 4}"), false},
    };
    for (const Row& row : rows) {
        const ExerciseReading reading = ReadExercise(file(row.seabed));
        EXPECT_EQ(reading.Journal.has_value(), row.loads) << row.seabed << ": " << reading.Problem;
        if (!row.loads) {
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the message begins with this field. Faults inside the tide are reported under the
            // sea bed as well.
            EXPECT_EQ(reading.Problem.rfind("поле «seabed»", 0), 0u) << reading.Problem;
        }
    }
}

// A name longer than the field takes is refused in the field's own count, which the message says.
TEST(ExerciseFileText, ALineTextOverTheFieldIsRefusedInItsUnits) {
    // With the limit of 32767, this is 32767 / 2 + 1 = 16384 emoji, or 32768 units: one over.
    const ExerciseReading reading =
        ReadExercise(WithEvent("[\"end\", \"" + Repeated(kEmoji, kLineTextLimit / 2 + 1) + "\"]"));
    ASSERT_FALSE(reading.Journal);
    EXPECT_EQ(reading.Problem,
              "событие 2: текст галса длиннее 32767 знаков, которые вмещает поле «Галс» "
              "(эмодзи и другие знаки вне основной плоскости Юникода занимают в нём по два)");
}

struct LimitRow {
    const char* what;
    std::string event;
    bool loads;
};

class ExerciseFileLimits : public testing::TestWithParam<LimitRow> {};

// A problem must be said exactly when no journal is returned, so a silent refusal fails, and so
// does a warning beside a loaded file.
TEST_P(ExerciseFileLimits, TheLastValueInTheNextRefused) {
    const ExerciseReading reading = ReadExercise(WithEvent(GetParam().event));
    EXPECT_EQ(reading.Journal.has_value(), GetParam().loads) << reading.Problem;
    EXPECT_EQ(reading.Problem.empty(), GetParam().loads);
}

// The text rows tell the ways of counting apart. 16383 emoji and a digit make 32767 units and
// load. 32767 emoji would pass a count of code points but are 65534 units. 32767 Cyrillic letters
// load although they are 65534 bytes, which a count of bytes would refuse.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExerciseFileLimits,
    testing::Values(
        LimitRow{"speed 10", "[\"tick\", 10]", true}, LimitRow{"speed 11", "[\"tick\", 11]", false},
        LimitRow{"speed 1", "[\"tick\", 1]", true}, LimitRow{"speed 0.5", "[\"tick\", 0.5]", false},
        LimitRow{"dial 180", "[\"dial\", true, 180]", true},
        LimitRow{"dial 180.000001", "[\"dial\", true, 180.000001]", false},
        LimitRow{"dial -1e300", "[\"dial\", true, -1e300]", false},
        LimitRow{"line text at the limit", "[\"end\", \"" + std::string(kLineTextLimit, '7') + "\"]", true},
        LimitRow{"line text over it", "[\"end\", \"" + std::string(kLineTextLimit + 1, '7') + "\"]", false},
        // The field counts UTF-16 units: an emoji takes two, a Cyrillic letter one (and two bytes).
        LimitRow{"line text at the limit in emoji and a digit",
                 "[\"end\", \"" + Repeated(kEmoji, kLineTextLimit / 2) + "7\"]", true},
        LimitRow{"line text one unit over in emoji",
                 "[\"end\", \"" + Repeated(kEmoji, kLineTextLimit / 2 + 1) + "\"]", false},
        LimitRow{"line text of as many emoji as the limit",
                 "[\"end\", \"" + Repeated(kEmoji, kLineTextLimit) + "\"]", false},
        LimitRow{"line text at the limit in Cyrillic", "[\"end\", \"" + Repeated("ж", kLineTextLimit) + "\"]",
                 true},
        LimitRow{"line text over it in Cyrillic", "[\"end\", \"" + Repeated("ж", kLineTextLimit + 1) + "\"]",
                 false},
        LimitRow{"line text a number", "[\"end\", 7]", false},
        LimitRow{"fix with depth 9", "[\"fix\", \"1\", 9]", true},
        LimitRow{"fix with depth 10", "[\"fix\", \"1\", 10]", false},
        LimitRow{"fix with depth 2.5", "[\"fix\", \"1\", 2.5]", false},
        LimitRow{"switch state as a number", "[\"switch\", 1, 0]", false},
        LimitRow{"an unknown event", "[\"jump\", 1]", false},
        LimitRow{"a value too many", "[\"end\", \"1\", 2, 3]", false}),
    [](const testing::TestParamInfo<LimitRow>& info) {
        // The same naming rule as for the plan rows: "speed 0.5" becomes "speed_0_5", so
        // descriptions must still differ once their punctuation is gone.
        std::string name;
        for (const char ch : std::string(info.param.what)) {
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

// A tide curve's file: a point a line, comments and empty lines skipped; a bad line is refused by its
// number, and a curve of one point is no curve.
TEST(ExerciseFileText, ATideCurvesFileIsReadALineAPoint) {
    // One input covers the tolerated forms: spaces around the numbers, a comment after a point, a
    // CRLF ending, and a last line with no newline.
    const TideCurveReading good =
        ReadTideCurve("# hours,height\n0,0.5\n\n 1.5 , 1.25 # high water\r\n3,-0.5");
    ASSERT_EQ(good.Problem, "");
    const std::vector<SurveyRules::TidePoint> points = {{0, 0.5}, {1.5, 1.25}, {3, -0.5}};
    EXPECT_EQ(good.Curve, points);
    struct Row {
        const char* bytes;
        const char* problem;
    };
    // "1,0,5" is how a decimal comma would look; it splits into three values and is refused, not
    // read as 1 and 0.5. An equal time is refused as well as an earlier one, so hours must
    // strictly increase.
    const Row rows[] = {
        {"0,1\n1;2\n", "строка 2: нужны два числа через запятую, часы и высота в метрах, с точкой в дробях"},
        {"0,1\n1,2,3\n",
         "строка 2: нужны два числа через запятую, часы и высота в метрах, с точкой в дробях"},
        {"0,1\n1,2\n1,3\n", "строка 3: время не больше, чем в предыдущей точке"},
        {"0,1\n1,20.5\n", "строка 2: высота 20.5 м вне пределов ±20"},
        {"0,1\n1,0,5\n",
         "строка 2: нужны два числа через запятую, часы и высота в метрах, с точкой в дробях"},
        {"# none\n0,1\n", "в файле меньше двух точек «часы,высота»"},
    };
    for (const Row& row : rows) {
        const TideCurveReading reading = ReadTideCurve(row.bytes);
        EXPECT_EQ(reading.Problem, row.problem) << row.bytes;
        // Good points read before the bad line are dropped too, so a caller never gets part of a
        // curve.
        EXPECT_TRUE(reading.Curve.empty()) << row.bytes;
    }
    std::string many;
    // The <= gives one point more than the limit, 10001 of them. Hours rise by one and the height
    // stays at 1, so the count is the only thing to refuse, and it is refused at the first line
    // past the limit.
    for (std::size_t i = 0; i <= kTideCurveLimit; ++i) {
        many += std::to_string(i) + ",1\n";
    }
    EXPECT_EQ(ReadTideCurve(many).Problem, "строка 10001: точек больше предела в 10000");
}
