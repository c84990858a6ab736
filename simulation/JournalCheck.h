#pragma once

// Whether a journal is one that an exercise could have written: a journal read from a file is checked
// before anything replays it, so that a replay never meets an event it cannot run as it ran live.

#include "ExerciseModel.h"
#include "SurveyJournal.h"

#include <cstddef>
#include <optional>

namespace SurveyRules {

struct JournalFault {
    enum class Kind : std::uint8_t {
        TickWhileStopped, // the timer only ticks while the switch is on
        MissingDepth,     // the event lays a sounding, but carries no depth
        StrayDepth,       // the event carries a depth but lays no sounding
    };
    std::size_t event = 0;
    Kind kind = Kind::TickWhileStopped;
};

// Follows a journal as it grows, an event at a time, keeping only the state: a journal read from a
// file is checked while it is read, with no second pass and no copy of it.
class JournalChecker {
public:
    explicit JournalChecker(const ExerciseStart& start = {});
    // Whether the event at `index`, the newest, could have happened there; call it for each event in
    // order, once its depth is set. After a fault the state no longer follows an exercise.
    std::optional<JournalFault> Check(const SurveyJournal& journal, std::size_t index);

private:
    ExerciseStart m_start;
    TextRules m_texts;
    ExerciseModel m_model;
};

// The first event that could not have happened where it stands, if any. Only what decides the
// soundings is followed, through the same rules the exercise runs on.
std::optional<JournalFault> FirstFault(const SurveyJournal& journal, const ExerciseStart& start = {});

} // namespace SurveyRules
