#pragma once

// The exercise itself: one journal event at a time applied to the plain model, in the one order of
// operations that the live window, its replay, the overview's time line, the file check and the
// debrief all run. The engine knows no window: it says what an event changed, and whoever shows the
// exercise (the window's controls, the overview, nothing at all) follows that.

#include "ExerciseModel.h"
#include "SurveyJournal.h"

#include <cstddef>
#include <cstdint>

namespace SurveyRules {

// Where the depth of a sounding comes from. The default in the window is the program's generator;
// a replay reads the depth the event kept.
class DepthSource {
public:
    virtual ~DepthSource() = default;
    // The depth of the sounding being laid now at that place on the tracing, 0 to 9; ticks is the
    // exercise's time then (ticks run so far, a second each), which a tide moves the water by.
    virtual int NextDepth(PointD at, std::int64_t ticks) = 0;
};

// The depth an event kept: what a replay lays. Asking for one the event does not carry is a fault of
// the journal, reported by std::logic_error, which a checked journal never reaches.
class KeptDepth final : public DepthSource {
public:
    explicit KeptDepth(const JournalEvent& event) : m_depth(event.depth) {}
    int NextDepth(PointD at, std::int64_t ticks) override;
    bool Asked() const { return m_asked; }

private:
    std::uint8_t m_depth;
    bool m_asked = false;
};

// What one event changed, for whoever shows the exercise. Items only accumulate: the event laid
// chart[chartFrom..] and tracing[tracingFrom..].
struct ExerciseChange {
    bool moved = false;   // the marker's position
    bool steered = false; // the course: the marker's rotation and the course's text
    bool runningSet = false;
    std::size_t chartFrom = 0;
    std::size_t tracingFrom = 0;
    bool fixAdded = false;      // one fix appended to the fix lists (a fix of the log)
    std::int32_t fixNumber = 0; // its number within the line
    bool captioned = false;     // it was the line's first, and laid the caption
    bool sounded = false;       // an automatic sounding (a sounding of the log)
    bool listsCleared = false;  // an end of line emptied the fix lists
    bool lineRewritten = false;
    // An end of line whose text is no whole number: the lists are empty and n is 1, the text stays,
    // and the window shows the conversion error.
    bool lineUnread = false;
};

// Applies one event to a model that stands as the events before it left it. line is the line field's
// text that a fix or an end of line carries. The model keeps every item laid.
ExerciseChange ApplyEvent(ExerciseModel& model, const JournalEvent& event, const std::string& line,
                          DepthSource& depths, const TextRules& texts, const ExerciseStart& start);

// The line field's text that a fix or an end of line carries; empty for the other events.
const std::string& LineText(const SurveyJournal& journal, const JournalEvent& event);

// The "C" locale's number texts with 15 significant digits: the same shapes as the window's in a locale
// whose decimal separator is a point, for whatever needs the rules without the platform.
TextRules PlainTexts();

// The exercise's state with the rules it runs on; the window holds one and shows its model.
class ExerciseEngine {
public:
    explicit ExerciseEngine(TextRules texts, ExerciseStart start = {});

    ExerciseChange Apply(const JournalEvent& event, const std::string& line, DepthSource& depths) {
        return ApplyEvent(m_model, event, line, depths, m_texts, m_start);
    }
    // The vessel stops without an event, as an opened exercise does: the next switch or dial event
    // journals the switch as it then is.
    void Stop() { m_model.running = false; }
    // The marker as a caller placed it from outside the exercise's events (code, not the trainee):
    // the next event starts from it, as the window's operations read the marker where it stands.
    void PlaceMarker(PointF position, float rotation) {
        m_model.marker = position;
        m_model.markerRotation = rotation;
    }

    // The items laid so far go: a view that made its own from them needs no second copy.
    void ForgetItems() {
        m_model.chart.clear();
        m_model.tracing.clear();
    }

    const ExerciseModel& Model() const { return m_model; }
    const ExerciseStart& Start() const { return m_start; }
    const TextRules& Texts() const { return m_texts; }

private:
    TextRules m_texts;
    ExerciseStart m_start;
    ExerciseModel m_model;
};

} // namespace SurveyRules
