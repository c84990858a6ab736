// The exercise file read event by event: a long random journal comes back bit for bit, the keys may
// come in any order, strings decode as Qt decoded them, a file cut anywhere is refused at its end, and
// bytes and numbers read exactly as the whole-document reader read them.

#include "ExerciseFile.h"
#include "JournalCheck.h"
#include "SurveyJournal.h"
#include "WholeDocumentReading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

const ExerciseHeader kHeader{
    "lovremina test", "2026-12-16T12:00:00+01:00", 525, 530, std::nullopt, std::nullopt, std::nullopt,
    std::nullopt};

std::string Saved(const SurveyJournal& journal) {
    return ExerciseFileText(journal, kHeader);
}

// A file of the switch turned on and one more event, given as its JSON array.
std::string WithEvent(const std::string& event) {
    return "{\"format\": \"lovremina-exercise\", \"version\": 1, \"program\": \"p\", \"saved\": \"s\", "
           "\"client\": {\"width\": 525, \"height\": 530}, \"events\": [[\"switch\", true, 0], " +
           event + "]}";
}

std::string JsonError(std::size_t at, std::size_t of) {
    return "это не JSON или файл обрезан: ошибка в байте " + std::to_string(at) + " из " + std::to_string(of);
}

// The two readers agree: both load the same journal and header, or both refuse with the same words.
void ExpectSameAsWholeDocument(const std::string& input, const std::string& what) {
    const ExerciseReading now = ReadExercise(input);
    const ExerciseReading then = ReadExerciseWhole(input);
    EXPECT_EQ(now.Problem, then.Problem) << what;
    ASSERT_EQ(now.Journal.has_value(), then.Journal.has_value()) << what;
    if (now.Journal) {
        EXPECT_TRUE(*now.Journal == *then.Journal) << what;
        EXPECT_EQ(now.Header.Program, then.Header.Program) << what;
        EXPECT_EQ(now.Header.ClientHeight, then.Header.ClientHeight) << what;
    }
}

// Any double between lo and hi, every bit of it random, and now and then one at an edge.
double AnyIn(std::mt19937_64& random, double lo, double hi) {
    const std::array<double, 6> edges = {lo,
                                         hi,
                                         std::nextafter(hi, lo),
                                         std::nextafter(lo, hi),
                                         std::max(lo, std::numeric_limits<double>::denorm_min()),
                                         std::max(lo, 1e-300)};
    if (random() % 20 == 0) {
        return edges[random() % edges.size()];
    }
    while (true) {
        const double value = std::bit_cast<double>(random());
        if (std::isfinite(value) && value >= lo && value <= hi && value != 0) {
            return value;
        }
        const double scaled = lo + (hi - lo) * std::generate_canonical<double, 64>(random);
        if (scaled != 0) {
            return scaled;
        }
    }
}

std::string AnyText(std::mt19937_64& random) {
    static const std::vector<std::string> pieces = {
        "1", "27", "\"",         "\\",     "/",    "\x01", "\x1f", "\n",     "\t",        "ж",
        "Ё", "«",  "\U0001F600", "\u2028", "\x7f", " ",    "a",    "\uFFFF", "\U0010FFFF"};
    std::string text;
    const std::size_t length = random() % 12;
    for (std::size_t i = 0; i < length; ++i) {
        text += pieces[random() % pieces.size()];
    }
    return text;
}

// A journal that an exercise could have written, with values of any bits in their ranges: each event
// is checked as it is added, and takes a depth where the rules lay one.
SurveyJournal RandomJournal(std::mt19937_64& random, std::size_t events) {
    SurveyJournal journal;
    SurveyRules::JournalChecker checker;
    bool running = false;
    while (journal.Size() < events) {
        const std::uint64_t kind = random() % 100;
        if (running && kind < 60) {
            journal.Add(JournalEvent::Ticked(AnyIn(random, 1, 10)));
        } else if (kind < 70) {
            running = !running;
            journal.Add(JournalEvent::Switched(running, AnyIn(random, -180, 180)));
        } else if (kind < 82) {
            journal.Add(JournalEvent::DialTurned(running, AnyIn(random, -180, 180)));
        } else if (kind < 95) {
            journal.Add(JournalEvent::FixTaken(journal.AddText(AnyText(random))));
        } else {
            journal.Add(JournalEvent::LineEnded(journal.AddText(AnyText(random))));
        }
        const auto fault = checker.Check(journal, journal.Size() - 1);
        if (fault && fault->kind == SurveyRules::JournalFault::Kind::MissingDepth) {
            journal.SetLastDepth(int(random() % 10));
        }
    }
    return journal;
}

} // namespace

TEST(ExerciseReader, ARandomJournalComesBackBitForBit) {
    std::mt19937_64 random(20261217);
    SurveyJournal journal = RandomJournal(random, 50000);
    journal.Add(
        JournalEvent::LineEnded(journal.AddText(std::string(kLineTextLimit - 2, '7') + "\U0001F600")));
    ASSERT_FALSE(SurveyRules::FirstFault(journal).has_value());
    const std::string text = Saved(journal);
    const ExerciseReading reading = ReadExercise(text);
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    // Events compare as bytes: every double's bits, every depth, every text.
    EXPECT_TRUE(*reading.Journal == journal);
    EXPECT_EQ(reading.Header.Saved, kHeader.Saved);
    EXPECT_EQ(reading.Header.ClientWidth, 525);
    const ExerciseReading whole = ReadExerciseWhole(text);
    ASSERT_TRUE(whole.Journal) << whole.Problem;
    EXPECT_TRUE(*whole.Journal == journal);
}

// JSON objects are unordered: the events may come first, the header's keys in any order.
TEST(ExerciseReader, TheKeysMayComeInAnyOrder) {
    SurveyJournal journal;
    journal.Add(JournalEvent::Switched(true, 12.5));
    journal.Add(JournalEvent::FixTaken(journal.AddText("1")));
    journal.SetLastDepth(3);
    const std::string events = "\"events\": [[\"switch\",true,12.5],[\"fix\",\"1\",3]]";
    std::vector<std::string> members = {"\"format\": \"lovremina-exercise\"",
                                        "\"version\": 1",
                                        "\"program\": \"p\"",
                                        "\"saved\": \"s\"",
                                        "\"client\": {\"height\": 530, \"width\": 525}",
                                        events};
    std::sort(members.begin(), members.end());
    int orders = 0;
    do {
        std::string text = "{";
        for (std::size_t i = 0; i < members.size(); ++i) {
            text += (i ? ", " : "") + members[i];
        }
        text += "}";
        const ExerciseReading reading = ReadExercise(text);
        ASSERT_TRUE(reading.Journal) << text << ": " << reading.Problem;
        EXPECT_TRUE(*reading.Journal == journal) << text;
        EXPECT_EQ(reading.Header.ClientWidth, 525) << text;
        EXPECT_EQ(reading.Header.ClientHeight, 530) << text;
        ++orders;
    } while (std::next_permutation(members.begin(), members.end()));
    EXPECT_EQ(orders, 720);
}

// A key that comes twice counts with its last value, as QJsonDocument kept it, and the problems are
// named in the order the whole-document reader named them, wherever they stand in the file.
TEST(ExerciseReader, RepeatedKeysAndProblemsAnswerAsTheWholeDocumentDid) {
    const std::string header = "\"format\": \"lovremina-exercise\", \"version\": 1, \"program\": \"p\", "
                               "\"saved\": \"s\", \"client\": {\"width\": 525, \"height\": 530}";
    const std::string good = "\"events\": [[\"switch\",true,0],[\"tick\",10]]";
    const std::string bad = "\"events\": [[\"tick\",10]]";
    const std::vector<std::pair<const char*, std::string>> files = {
        {"a good journal after a bad one", "{" + bad + ", " + header + ", " + good + "}"},
        {"a bad journal after a good one", "{" + good + ", " + header + ", " + bad + "}"},
        {"events that are no array after a good one", "{" + good + ", " + header + ", \"events\": 3}"},
        {"a second client without its width", "{" + header + ", " + good + ", \"client\": {\"height\": 5}}"},
        {"a second format", "{" + header + ", \"format\": \"other\", " + good + "}"},
        {"a second version, newer", "{\"version\": 1, " + header + ", \"version\": 2, " + good + "}"},
        {"an escaped key", "{" + header + ", \"ev\\u0065nts\": [[\"switch\",true,0]]}"},
        {"a wrong value before a fault of order",
         "{" + header + ", \"events\": [[\"tick\",10],[\"switch\",true,0],[\"tick\",11]]}"},
        {"a fault of order before a syntax error",
         "{" + header + ", \"events\": [[\"tick\",10],[\"switch\",true,0]],}"},
        {"a wrong event before the header's problem",
         "{\"events\": [[\"jump\"]], \"format\": \"lovremina-exercise\", \"version\": 7}"},
        {"an event that is no array", "{" + header + ", \"events\": [[\"switch\",true,0], {\"tick\": 1}]}"},
        {"an empty event", "{" + header + ", \"events\": [[]]}"},
        {"a root array", "[\"format\", \"lovremina-exercise\"]"},
        {"nesting at Qt's limit",
         WithEvent("[\"end\", \"1\", " + std::string(1021, '[') + std::string(1021, ']') + "]")},
        {"nesting past it",
         WithEvent("[\"end\", \"1\", " + std::string(1022, '[') + std::string(1022, ']') + "]")},
        {"a byte order mark", "\xEF\xBB\xBF" + WithEvent("[\"tick\", 1]")},
        {"only white space", " \n\t "},
        {"garbage after the object", WithEvent("[\"tick\", 1]") + " x"},
    };
    for (const auto& [what, text] : files) {
        ExpectSameAsWholeDocument(text, what);
    }
}

struct EscapeRow {
    const char* json; // the string as the file writes it, quotes included
    std::string text; // as the journal keeps it
};

TEST(ExerciseReader, EscapesDecodeAsQtDecodedThem) {
    const std::vector<EscapeRow> rows = {
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u0416\u20AC")", "AéЖ€"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\ud83d\ude00")", "\U0001F600"},
        {R"("\uD83D\uDE00x")", "\U0001F600x"},
        // Halves of a pair without the other read as Qt's QString::toStdString writes them.
        {R"("\ud800")", "?"},
        {R"("\udc00\ud800")", "??"},
        {"\"\\ud83d\U0001F600\"", "?\U0001F600"},
        // An unknown escape stands for its letter.
        {R"("\a\q")", "aq"},
        {"\"\x01\x1f\"", "\x01\x1f"},
        {"\"ж\\nж\"", "ж\nж"},
    };
    for (const EscapeRow& row : rows) {
        const std::string file = WithEvent(std::string("[\"end\", ") + row.json + "]");
        const ExerciseReading reading = ReadExercise(file);
        ASSERT_TRUE(reading.Journal) << row.json << ": " << reading.Problem;
        const SurveyJournal& journal = *reading.Journal;
        EXPECT_EQ(journal.Text(journal[1].Text()), row.text) << row.json;
        ExpectSameAsWholeDocument(file, row.json);
    }
    // An escaped pair counts two UTF-16 units, as the field counts an emoji.
    std::string pairs;
    for (std::size_t i = 0; i < kLineTextLimit / 2; ++i) {
        pairs += "\\ud83d\\ude00";
    }
    EXPECT_TRUE(ReadExercise(WithEvent("[\"end\", \"" + pairs + "7\"]")).Journal);
    EXPECT_FALSE(ReadExercise(WithEvent("[\"end\", \"" + pairs + "\\ud83d\\ude00\"]")).Journal);
}

// Wherever a saved file is cut, its bytes end before its text: the problem is named at the byte after
// the last, and only the cut after the closing brace loads.
TEST(ExerciseReader, AFileCutAnywhereIsRefusedAtItsEnd) {
    SurveyJournal journal;
    journal.Add(JournalEvent::Switched(true, -63.43));
    journal.Add(JournalEvent::Ticked(10));
    journal.Add(JournalEvent::FixTaken(journal.AddText("Галс «2» \U0001F600 \"q\\\x01")));
    journal.SetLastDepth(5);
    journal.Add(JournalEvent::DialTurned(true, std::nextafter(180.0, 0.0)));
    journal.Add(JournalEvent::Switched(false, 1e-300));
    journal.Add(JournalEvent::LineEnded(journal.AddText("")));
    const std::string text = Saved(journal);
    ASSERT_EQ(text.substr(text.size() - 2), "}\n");
    for (std::size_t cut = 1; cut + 1 < text.size(); ++cut) {
        const std::string part = text.substr(0, cut);
        const ExerciseReading reading = ReadExercise(part);
        ASSERT_FALSE(reading.Journal) << cut;
        EXPECT_EQ(reading.Problem, JsonError(cut + 1, cut)) << "cut after " << cut << " bytes";
        // Qt named the same kind of problem, if not always at the same byte.
        EXPECT_EQ(ReadExerciseWhole(part).Problem.rfind("это не JSON или файл обрезан", 0), 0u) << cut;
    }
    const ExerciseReading whole = ReadExercise(text.substr(0, text.size() - 1));
    ASSERT_TRUE(whole.Journal) << whole.Problem;
    EXPECT_TRUE(*whole.Journal == journal);
    EXPECT_EQ(ReadExercise("").Problem, "файл пуст");
}

// Every byte pair in a line text, and every lead byte of a longer UTF-8 sequence with the bytes that
// decide it, loads or is refused exactly as Qt's UTF-8 decoder had it.
TEST(ExerciseReader, BytesInStringsReadAsQtReadThem) {
    const auto check = [](const std::string& bytes) {
        const std::string file = WithEvent("[\"end\", \"a" + bytes + "b\"]");
        const ExerciseReading now = ReadExercise(file);
        const ExerciseReading then = ReadExerciseWhole(file);
        ASSERT_EQ(now.Problem, then.Problem) << testing::PrintToString(bytes);
        if (now.Journal) {
            ASSERT_TRUE(*now.Journal == *then.Journal) << testing::PrintToString(bytes);
        }
    };
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            if (first == '"' || first == '\\' || second == '"' || second == '\\') {
                continue;
            }
            check({char(first), char(second)});
        }
    }
    const std::array<int, 8> deciding = {0x00, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
    for (int lead = 0xE0; lead <= 0xFF; ++lead) {
        for (const int second : deciding) {
            for (const int third : {0x41, 0x80, 0xBF, 0xC0}) {
                check({char(lead), char(second), char(third)});
                for (const int fourth : {0x41, 0x80, 0xBF, 0xC0}) {
                    check({char(lead), char(second), char(third), char(fourth)});
                }
            }
        }
    }
}

// Numbers read as Qt read them, to the bit: what it took and what it refused as no number.
TEST(ExerciseReader, NumbersReadAsQtReadThem) {
    const std::vector<std::string> numbers = {"1",
                                              "10",
                                              "1.",
                                              "1.e0",
                                              ".5e1",
                                              "5",
                                              "-0",
                                              "-0.0",
                                              "0e0",
                                              "1E1",
                                              "1e-0",
                                              "10.000000000000000001",
                                              "9.999999999999999999",
                                              "1.0000000000000002",
                                              "1e",
                                              "1e+",
                                              "-",
                                              "+1",
                                              "01",
                                              "0x1",
                                              "1ee",
                                              "1.0e",
                                              "1e999",
                                              "-1e999",
                                              "1e-400",
                                              "2e-324",
                                              "3e-324",
                                              "4.9e-324",
                                              "2.4703282292062327e-324",
                                              "2.4703282292062328e-324",
                                              "99999999999999999999",
                                              "-9223372036854775809",
                                              "9007199254740993",
                                              "179.99999999999997",
                                              "180.00000000000003",
                                              "-179.99999999999997",
                                              "1.7976931348623159e308",
                                              "NaN",
                                              "Infinity",
                                              "-Infinity",
                                              "nul",
                                              "tru",
                                              "fals",
                                              "true",
                                              "null"};
    for (const std::string& number : numbers) {
        ExpectSameAsWholeDocument(WithEvent("[\"tick\", " + number + "]"), "tick " + number);
        ExpectSameAsWholeDocument(WithEvent("[\"dial\", true, " + number + "]"), "dial " + number);
        ExpectSameAsWholeDocument(WithEvent("[\"dial\", true, " + number), "cut dial " + number);
    }
    const ExerciseReading reading = ReadExercise(WithEvent("[\"dial\", true, -0.0]"));
    ASSERT_TRUE(reading.Journal) << reading.Problem;
    EXPECT_EQ(std::bit_cast<std::uint64_t>((*reading.Journal)[1].Value()), 0u);
}
