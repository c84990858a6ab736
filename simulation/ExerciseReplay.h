#pragma once

// A journal replayed to any moment, quickly enough to follow a slider: the rules' model is copied every
// so many events on the way, so a moment costs the nearest copy before it and the few events after.
// Items only accumulate, so the copies hold none: every item is kept once, in the order it was laid,
// and a moment shows a prefix of them.
//
// The journal is anyone's: the live exercise's, which grows as the exercise runs (CatchUp follows it),
// or one read from a file. It must outlive the replay and may only grow.

#include "ExerciseModel.h"
#include "SurveyJournal.h"

#include <cstddef>
#include <vector>

namespace SurveyRules {

// An exercise as it stood after some number of events.
struct ReplayMoment {
    ExerciseModel model;        // the state; its item lists are left empty, the items are the prefixes below
    std::size_t chartItems = 0; // how many of ExerciseReplay::Chart() had been laid
    std::size_t tracingItems = 0; // how many of ExerciseReplay::Tracing()
};

class ExerciseReplay {
public:
    // Events between two kept copies: seeking replays fewer than this many.
    static constexpr std::size_t kCheckpointEvery = 1024;

    ExerciseReplay(const SurveyJournal& journal, TextRules texts, ExerciseStart start = {});

    // Replays what the journal gained since the last call (everything, the first time).
    void CatchUp();
    // The events replayed so far.
    std::size_t Events() const { return m_events; }

    // The exercise after the first count events (after Events() when count is larger).
    ReplayMoment At(std::size_t count) const;
    // The same with the item lists filled in; it copies them, so it is for checks rather than playing.
    ExerciseModel ModelAt(std::size_t count) const;

    // Every item laid in the events replayed so far.
    const std::vector<ModelItem>& Chart() const { return m_head.chart; }
    const std::vector<ModelItem>& Tracing() const { return m_head.tracing; }

private:
    struct Checkpoint {
        ExerciseModel model; // without items
        std::size_t chartItems = 0;
        std::size_t tracingItems = 0;
    };
    void Keep();

    const SurveyJournal& m_journal;
    TextRules m_texts;
    ExerciseStart m_start;
    std::vector<Checkpoint> m_checkpoints; // the i-th stands after i * kCheckpointEvery events
    ExerciseModel m_head;                  // after Events() events, with every item
    std::size_t m_events = 0;
};

} // namespace SurveyRules
