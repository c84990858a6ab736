// Seeded fuzzing of the exercise file reader: byte mutations of real saved files, and inputs built
// from the format's own structure with wrong types, missing keys, huge numbers, deep nesting and long
// strings. Every input must either load (and then be a journal an exercise could have written, which
// saves and reads back the same) or be refused with a message; none may crash. LOVREMINA_FUZZ_SEED
// picks the seed (else the clock); LOVREMINA_FUZZ_INPUTS the number of inputs (100,000 unless set).

#include "ExerciseFile.h"
#include "JournalCheck.h"
#include "SurveyJournal.h"

#include "support/FuzzSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& LineTexts() {
    static const std::vector<std::string> texts = {"1",      "2",          "12",   "-3",  "abc",
                                                   "Галс 2", "\"q\"",      "a\\b", "\t",  "",
                                                   "ЩЁ&;",   "2147483647", "x\ny", "\x01"};
    return texts;
}

// A journal as a trainee's exercise writes it: the switch and the dial, ticks while the vessel runs,
// fixes and ends of line, each depth where the rules lay one.
SurveyJournal RandomJournal(std::mt19937_64& random, std::size_t events) {
    const auto pick = [&](std::uint64_t n) { return random() % n; };
    SurveyJournal journal;
    bool running = false;
    while (journal.Size() < events) {
        const std::uint64_t kind = pick(100);
        const double dial =
            double(pick(36000)) / 100 - 179.99 + (pick(3) == 0 ? 1e-7 * double(pick(1000)) : 0);
        if (running && kind < 60) {
            journal.Add(JournalEvent::Ticked(double(1 + pick(10))));
        } else if (kind < 70) {
            running = !running;
            journal.Add(JournalEvent::Switched(running, dial));
        } else if (kind < 82) {
            journal.Add(JournalEvent::DialTurned(running, dial));
        } else if (kind < 95) {
            journal.Add(JournalEvent::FixTaken(journal.AddText(LineTexts()[pick(LineTexts().size())])));
        } else {
            journal.Add(JournalEvent::LineEnded(journal.AddText(LineTexts()[pick(LineTexts().size())])));
        }
        const auto fault = SurveyRules::FirstFault(journal);
        if (fault && fault->kind == SurveyRules::JournalFault::Kind::MissingDepth) {
            journal.SetLastDepth(int(pick(10)));
        }
    }
    return journal;
}

std::string SavedText(const SurveyJournal& journal) {
    return ExerciseFileText(journal, {"lovremina 1.0.0", "2026-12-16T12:00:00+00:00", 525, 530});
}

// Whole values of the format in the wrong type, out of range, or odd.
const std::vector<std::string>& OddValues() {
    static const std::vector<std::string> values = {"null",
                                                    "true",
                                                    "false",
                                                    "\"10\"",
                                                    "[]",
                                                    "{}",
                                                    "[[]]",
                                                    "-0",
                                                    "-0.0",
                                                    "0",
                                                    "1",
                                                    "9",
                                                    "10",
                                                    "11",
                                                    "-1",
                                                    "3.5",
                                                    "180",
                                                    "-180",
                                                    "180.0000001",
                                                    "1e300",
                                                    "-1e300",
                                                    "1e999",
                                                    "1e-320",
                                                    "99999999999999999999",
                                                    "-9223372036854775809",
                                                    "9007199254740993",
                                                    "0.1",
                                                    "\"\"",
                                                    "\"\\u0000\"",
                                                    "\"\\ud800\"",
                                                    "NaN",
                                                    "Infinity",
                                                    "\"tick\"",
                                                    "\"fix\"",
                                                    "\"switch\""};
    return values;
}

std::string Nested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// One input from a seed file: bytes changed, or a piece of the structure replaced.
std::string Mutated(std::mt19937_64& random, const std::vector<std::string>& seeds) {
    const auto pick = [&](std::uint64_t n) { return n == 0 ? 0 : random() % n; };
    std::string text = seeds[pick(seeds.size())];
    const auto at = [&] { return pick(text.size() + 1); };
    const std::uint64_t how = pick(16);
    const std::uint64_t times = 1 + pick(pick(4) == 0 ? 20 : 3);
    for (std::uint64_t t = 0; t < times; ++t) {
        switch (how) {
        case 0: // a bit flipped
            if (!text.empty()) {
                text[pick(text.size())] ^= char(1 << pick(8));
            }
            break;
        case 1: // a byte replaced
            if (!text.empty()) {
                text[pick(text.size())] = char(pick(256));
            }
            break;
        case 2: { // a piece cut out
            const std::size_t from = at();
            text.erase(from, pick(64));
            break;
        }
        case 3: { // a piece repeated
            const std::size_t from = at();
            text.insert(from, text.substr(from, pick(64)));
            break;
        }
        case 4: // the end cut off
            text.resize(pick(text.size() + 1));
            break;
        case 5: { // a structural character put in
            static const char structural[] = "[]{},:\"\\-.e0123456789 tfn";
            text.insert(at(), 1, structural[pick(sizeof structural - 1)]);
            break;
        }
        case 6: { // the tail of another seed spliced on
            const std::string& other = seeds[pick(seeds.size())];
            text = text.substr(0, at()) + other.substr(pick(other.size() + 1));
            break;
        }
        default: { // a value of the format replaced: a number, a string, true/false
            std::size_t start = at();
            while (start < text.size() &&
                   std::string("-0123456789tf\"").find(text[start]) == std::string::npos) {
                ++start;
            }
            if (start >= text.size()) {
                break;
            }
            std::size_t end = start + 1;
            if (text[start] == '"') {
                while (end < text.size() && text[end] != '"') {
                    end += text[end] == '\\' ? 2 : 1;
                }
                end = std::min(end + 1, text.size());
            } else {
                while (end < text.size() && std::string(",]}\n ").find(text[end]) == std::string::npos) {
                    ++end;
                }
            }
            std::string value;
            // Long strings and deep nesting cost the most to read: one of them an input is enough.
            switch (t == 0 ? pick(5) : pick(2) * 4) {
            case 0:
            case 1:
                value = OddValues()[pick(OddValues().size())];
                break;
            case 2: // deep nesting, below and above what the parser takes
                value = Nested(1 + pick(pick(2) ? 100 : 5000));
                break;
            case 3: // long strings, below and above the line field's limit
                value =
                    "\"" + std::string(pick(2) ? 32767 : 32768 + pick(100000), pick(2) ? '7' : 'a') + "\"";
                break;
            default: // a key's value gone, with its key
                value = "";
                break;
            }
            text.replace(start, end - start, value);
            break;
        }
        }
    }
    return text;
}

} // namespace

TEST(ExerciseFileFuzz, EveryInputLoadsOrIsRefusedWithAMessage) {
    const std::uint64_t seed = FuzzSeed();
    const long inputs = FuzzInputs(100000);
    std::mt19937_64 random(seed);

    std::vector<std::string> seeds;
    for (const std::size_t events : {0, 1, 5, 40, 120, 250}) {
        const SurveyJournal journal = RandomJournal(random, events);
        seeds.push_back(SavedText(journal));
        const ExerciseReading back = ReadExercise(seeds.back());
        ASSERT_TRUE(back.Journal.has_value())
            << "seed " << seed << ": a saved file was refused: " << back.Problem;
        ASSERT_TRUE(*back.Journal == journal) << "seed " << seed << ": a saved file read back otherwise";
    }

    long loaded = 0;
    long refused = 0;
    for (long i = 0; i < inputs; ++i) {
        const std::string input = Mutated(random, seeds);
        const ExerciseReading reading = ReadExercise(input);
        if (reading.Journal) {
            ++loaded;
            ASSERT_TRUE(reading.Problem.empty()) << "seed " << seed << ", input " << i;
            ASSERT_FALSE(SurveyRules::FirstFault(*reading.Journal).has_value())
                << "seed " << seed << ", input " << i;
            // What loads saves again as it was read.
            const ExerciseReading again = ReadExercise(SavedText(*reading.Journal));
            ASSERT_TRUE(again.Journal.has_value())
                << "seed " << seed << ", input " << i << ": " << again.Problem;
            ASSERT_TRUE(*again.Journal == *reading.Journal) << "seed " << seed << ", input " << i;
        } else {
            ++refused;
            ASSERT_FALSE(reading.Problem.empty())
                << "seed " << seed << ", input " << i << ": refused without a message";
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
    std::printf(
        "fuzz exercise: %ld inputs (%ld loaded, %ld refused with a message), seed %llu: no crash, none "
        "without an answer\n",
        inputs, loaded, refused, static_cast<unsigned long long>(seed));
}
