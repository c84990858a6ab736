#include "JournalCheck.h"
#include "ExerciseEngine.h"

namespace SurveyRules {

namespace {

// The check reads the state, never the texts of items or fix lists, which only the track's drawing
// reads back: float texts are left empty, as they are the dearest part of a replay.
TextRules StateTexts() {
    TextRules texts = PlainTexts();
    texts.floatText = [](double) { return std::string(); };
    texts.readFloat = [](const std::string&) { return 0.0; };
    return texts;
}

// Gives the event's depth when a sounding asks for one, and notes the asking, so that the check can
// tell a missing depth from a stray one.
class CheckedDepth final : public DepthSource {
public:
    explicit CheckedDepth(const JournalEvent& event) : m_depth(event.depth) {}
    int NextDepth(PointD /*at*/, std::int64_t /*ticks*/) override {
        m_asked = true;
        return m_depth == JournalEvent::kNoDepth ? 0 : m_depth;
    }
    bool Asked() const { return m_asked; }

private:
    std::uint8_t m_depth;
    bool m_asked = false;
};

} // namespace

JournalChecker::JournalChecker(const ExerciseStart& start)
    : m_start(start), m_texts(StateTexts()), m_model(StartModel(start)) {}

std::optional<JournalFault> JournalChecker::Check(const SurveyJournal& journal, std::size_t index) {
    const JournalEvent& event = journal[index];
    // The switch's state as the events saw it: a dial event reads it as well, so after a reopened
    // exercise stopped its vessel the next dial event says so.
    if (event.kind == JournalKind::Tick && !m_model.running) {
        return JournalFault{index, JournalFault::Kind::TickWhileStopped};
    }
    CheckedDepth depth(event);
    ApplyEvent(m_model, event, LineText(journal, event), depth, m_texts, m_start);
    // Only the state decides what comes next; the items would only cost memory.
    m_model.chart.clear();
    m_model.tracing.clear();
    const bool hasDepth = event.depth != JournalEvent::kNoDepth;
    if (depth.Asked() && !hasDepth) {
        return JournalFault{index, JournalFault::Kind::MissingDepth};
    }
    if (!depth.Asked() && hasDepth) {
        return JournalFault{index, JournalFault::Kind::StrayDepth};
    }
    return std::nullopt;
}

std::optional<JournalFault> FirstFault(const SurveyJournal& journal, const ExerciseStart& start) {
    JournalChecker checker(start);
    for (std::size_t i = 0; i < journal.Size(); ++i) {
        if (auto fault = checker.Check(journal, i)) {
            return fault;
        }
    }
    return std::nullopt;
}

} // namespace SurveyRules
