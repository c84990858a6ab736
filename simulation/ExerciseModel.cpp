/*
 * Rebuilds an exercise's state from its journal: the model takes its marker, line and course from
 * the start, then the events in a range are applied in order, each with its own text and depth.
 */
#include "ExerciseModel.h"
#include "ExerciseEngine.h"

namespace SurveyRules {

ExerciseModel StartModel(const ExerciseStart& start) {
    ExerciseModel model;
    model.marker = start.marker;
    model.line = start.line;
    model.course = start.course;
    return model;
}

void ReplayRulesFrom(ExerciseModel& model, const SurveyJournal& journal, std::size_t from, std::size_t to,
                     const TextRules& texts, const ExerciseStart& start) {
    // An end past the journal is cut to its size: 5 to 9 in a journal of 7 runs events 5 and 6.
    const std::size_t end = to < journal.Size() ? to : journal.Size();
    for (std::size_t i = from; i < end; ++i) {
        const JournalEvent& event = journal[i];
        KeptDepth depth(event);
        ApplyEvent(model, event, LineText(journal, event), depth, texts, start);
    }
}

ExerciseModel ReplayRules(const SurveyJournal& journal, std::size_t count, const TextRules& texts,
                          const ExerciseStart& start) {
    ExerciseModel model = StartModel(start);
    ReplayRulesFrom(model, journal, 0, count, texts, start);
    return model;
}

} // namespace SurveyRules
