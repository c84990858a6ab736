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

// The first event that could not have happened where it stands, if any. Only what decides the
// soundings is followed, through the same rules the exercise runs on.
std::optional<JournalFault> FirstFault(const SurveyJournal& journal, const ExerciseStart& start = {});

} // namespace SurveyRules
