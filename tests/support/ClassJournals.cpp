/*
 * Makes random journals and turns a journal into the messages that carry it. Events are drawn from
 * the caller's generator, and a rules checker that advances with the journal tells where a depth
 * has to be added. The message stream puts the header first and then numbers the events by their
 * place in the journal.
 */
#include "ClassJournals.h"

#include "JournalCheck.h"

namespace {

// Numbers, plain words, and texts with a quote, a backslash or a line break, which need escaping
// in JSON.
const std::vector<std::string>& LineTexts() {
    static const std::vector<std::string> texts = {"1",      "2",     "12",   "-3",  "abc",
                                                   "Галс 2", "\"q\"", "a\\b", "x\ny"};
    return texts;
}

} // namespace

SurveyJournal RandomTraineeJournal(std::mt19937_64& random, std::size_t events) {
    const auto pick = [&](std::uint64_t n) { return random() % n; };
    SurveyJournal journal;
    SurveyRules::JournalChecker checker;
    bool running = false;
    while (journal.Size() < events) {
        // A draw below 60 is a tick only while running; when stopped it falls through to the
        // switch.
        const std::uint64_t kind = pick(100);
        // Gives -179.99 to 180.00 in hundredths, so -180 itself never occurs.
        const double dial = double(pick(36000)) / 100 - 179.99;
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
        // Checking a copy lets the check start again from the state before this event once its
        // depth is set.
        SurveyRules::JournalChecker trial = checker;
        const auto fault = trial.Check(journal, journal.Size() - 1);
        if (fault && fault->kind == SurveyRules::JournalFault::Kind::MissingDepth) {
            journal.SetLastDepth(int(pick(10)));
            trial = checker;
            trial.Check(journal, journal.Size() - 1);
        }
        checker = std::move(trial);
    }
    return journal;
}

std::vector<ClassMessage> TraineeMessages(const std::string& className, const std::string& trainee,
                                          const std::string& run, const SurveyJournal& journal,
                                          const ExerciseHeader& header) {
    using namespace Classroom;
    std::vector<ClassMessage> messages;
    messages.push_back({TraineeTopic(className, trainee, TopicKind::Header), HeaderMessageText(run, header)});
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        messages.push_back({TraineeTopic(className, trainee, TopicKind::Events),
                            EventMessageText(run, i, journal, journal[i])});
    }
    return messages;
}
