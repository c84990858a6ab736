// Seeded fuzzing of the exercise file reader: byte mutations of real saved files, and inputs built
// from the format's own structure with wrong types, missing keys, huge numbers, deep nesting and long
// strings. Every input must either load (and then be a journal an exercise could have written, which
// saves and reads back the same) or be refused with a message; none may crash. LOVREMINA_FUZZ_SEED
// picks the seed (else the clock); LOVREMINA_FUZZ_INPUTS the number of inputs (100,000 unless set).

#include "ExerciseFile.h"
#include "JournalCheck.h"
#include "JsonMutations.h"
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
    return ExerciseFileText(journal, {"lovremina 1.0.0", "2026-12-16T12:00:00+00:00", 525, 530, std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt});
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
