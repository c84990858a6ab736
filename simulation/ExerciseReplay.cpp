/*
 * Answers how the exercise stood after a given number of replayed events. One head model runs
 * forward through the journal and gathers the items, leaving an item-free copy at each full
 * interval; a query takes the nearest copy at or before its count and replays the rest on it.
 * CatchUp has to run first, as a query's count is cut to what the head has reached.
 */
#include "ExerciseReplay.h"

#include <algorithm>
#include <utility>

namespace SurveyRules {

ExerciseReplay::ExerciseReplay(const SurveyJournal& journal, TextRules texts, ExerciseStart start)
    : m_journal(journal), m_texts(std::move(texts)), m_start(std::move(start)), m_head(StartModel(m_start)) {
    // The copy at zero events gives counts below 1024 a place to start from, even before the first
    // CatchUp.
    Keep();
}

void ExerciseReplay::Keep() {
    // The head's items are set aside while it is copied, so a copy costs the state, not the exercise.
    Checkpoint checkpoint;
    std::swap(checkpoint.model.chart, m_head.chart);
    std::swap(checkpoint.model.tracing, m_head.tracing);
    checkpoint.chartItems = checkpoint.model.chart.size();
    checkpoint.tracingItems = checkpoint.model.tracing.size();
    ExerciseModel state = m_head;
    std::swap(checkpoint.model.chart, m_head.chart);
    std::swap(checkpoint.model.tracing, m_head.tracing);
    checkpoint.model = std::move(state);
    m_checkpoints.push_back(std::move(checkpoint));
}

void ExerciseReplay::CatchUp() {
    while (m_events < m_journal.Size()) {
        // The next multiple strictly above m_events: 1500 gives 2048 and 2048 gives 3072, so no
        // boundary is kept twice.
        const std::size_t boundary = (m_events / kCheckpointEvery + 1) * kCheckpointEvery;
        const std::size_t end = std::min(boundary, m_journal.Size());
        ReplayRulesFrom(m_head, m_journal, m_events, end, m_texts, m_start);
        m_events = end;
        if (m_events == boundary) {
            Keep();
        }
    }
}

ReplayMoment ExerciseReplay::At(std::size_t count) const {
    count = std::min(count, m_events);
    const Checkpoint& from = m_checkpoints[count / kCheckpointEvery];
    ReplayMoment moment{from.model, from.chartItems, from.tracingItems};
    ReplayRulesFrom(moment.model, m_journal, count / kCheckpointEvery * kCheckpointEvery, count, m_texts,
                    m_start);
    // The replay began with empty lists, so their sizes are just the items laid since the copy.
    moment.chartItems += moment.model.chart.size();
    moment.tracingItems += moment.model.tracing.size();
    moment.model.chart.clear();
    moment.model.tracing.clear();
    return moment;
}

ExerciseModel ExerciseReplay::ModelAt(std::size_t count) const {
    ReplayMoment moment = At(count);
    const auto chartEnd = Chart().begin() + static_cast<std::ptrdiff_t>(moment.chartItems);
    const auto tracingEnd = Tracing().begin() + static_cast<std::ptrdiff_t>(moment.tracingItems);
    moment.model.chart.assign(Chart().begin(), chartEnd);
    moment.model.tracing.assign(Tracing().begin(), tracingEnd);
    return std::move(moment.model);
}

} // namespace SurveyRules
