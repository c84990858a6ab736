// Seeded fuzzing of the event-by-event exercise file reader against the whole-document reader it
// replaced: mutated saved files and broken structure, each loaded as the same journal by both or
// refused by both with the same words. The one difference meant: where the bytes end before the JSON
// does, the problem is named at the byte after the last. LOVREMINA_FUZZ_SEED picks the seed (else the
// clock); LOVREMINA_FUZZ_INPUTS the number of inputs (100,000 unless set).

#include "ExerciseFile.h"
#include "JsonMutations.h"
#include "SurveyJournal.h"
#include "WholeDocumentReading.h"

#include "support/FuzzSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kJsonError = "это не JSON или файл обрезан: ошибка в байте ";

SurveyJournal SeedJournal(std::mt19937_64& random, std::size_t events) {
    static const std::vector<std::string> texts = {"1",    "2",  "Галс 2", "\"q\"",
                                                   "a\\b", "\t", "",       "\U0001F600"};
    SurveyJournal journal;
    journal.Add(JournalEvent::Switched(true, -90.5));
    while (journal.Size() < events) {
        switch (random() % 5) {
        case 0:
        case 1:
            journal.Add(JournalEvent::Ticked(double(1 + random() % 10)));
            break;
        case 2:
            journal.Add(JournalEvent::DialTurned(true, double(random() % 36000) / 100 - 179.99));
            break;
        case 3:
            journal.Add(JournalEvent::FixTaken(journal.AddText(texts[random() % texts.size()])));
            journal.SetLastDepth(int(random() % 10));
            break;
        default:
            journal.Add(JournalEvent::LineEnded(journal.AddText(texts[random() % texts.size()])));
            break;
        }
    }
    return journal;
}

} // namespace

TEST(ExerciseReaderFuzz, EveryInputAnswersAsTheWholeDocumentReaderDid) {
    const std::uint64_t seed = FuzzSeed();
    const long inputs = FuzzInputs(100000);
    std::mt19937_64 random(seed);
    std::vector<std::string> seeds;
    for (const std::size_t events : {1, 5, 40, 120}) {
        seeds.push_back(
            ExerciseFileText(SeedJournal(random, events),
                             {"p", "s", 525, 530, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    }
    long same = 0;
    long cutsNamedAtTheEnd = 0;
    for (long i = 0; i < inputs; ++i) {
        const std::string input = Mutated(random, seeds);
        const ExerciseReading now = ReadExercise(input);
        const ExerciseReading then = ReadExerciseWhole(input);
        ASSERT_EQ(now.Journal.has_value(), then.Journal.has_value())
            << "seed " << seed << ", input " << i << ": " << now.Problem << " / " << then.Problem;
        if (now.Journal) {
            ASSERT_TRUE(*now.Journal == *then.Journal) << "seed " << seed << ", input " << i;
        }
        if (now.Problem == then.Problem) {
            ++same;
            continue;
        }
        const std::string atTheEnd =
            kJsonError + std::to_string(input.size() + 1) + " из " + std::to_string(input.size());
        ASSERT_EQ(then.Problem.rfind(kJsonError, 0), 0u) << "seed " << seed << ", input " << i;
        ASSERT_EQ(now.Problem, atTheEnd) << "seed " << seed << ", input " << i << "; Qt: " << then.Problem;
        ++cutsNamedAtTheEnd;
    }
    EXPECT_GT(same, inputs / 2);
    std::printf("fuzz exercise reader: %ld inputs, seed %llu: %ld answered word for word as Qt's reader, %ld "
                "cut short and named at the end\n",
                inputs, static_cast<unsigned long long>(seed), same, cutsNamedAtTheEnd);
}
