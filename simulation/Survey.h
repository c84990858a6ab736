#pragma once

#include "ExerciseEngine.h"
#include "SurveyControls.h"
#include "SurveyJournal.h"
#include "TPanel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SurveyRecord;

// One survey exercise in the window: the engine that runs it, and the window's controls as its view.
// The vessel is steered with the dial and the switch, moves one step a tick, and takes position fixes
// along numbered survey lines; depths are laid on the tracing at each fix and, once a line has a fix,
// every time the distance sum passes 300.
//
// Each operation reads its inputs from the controls once and journals them as an event; the engine
// applies the event to the exercise's model, and the controls are made to show what it changed. Replay
// applies a journal's events the same way, so the live run and its replay share every line of the
// exercise, and so do the overview, the file check and the debrief, which apply them without a window.
class Survey {
public:
    Survey(const SurveyControls& controls, const SurveyRules::ExerciseStart& start);
    ~Survey();

    // Sets the exercise up once the window exists: the dial at the marker's rotation, the tracing laid
    // over the sheet.
    void Start();
    // Keeps the tracing the sheet's size.
    void FitTracingToSheet();
    // The switch was turned: the timer follows it, and the course is taken from the dial.
    void SwitchMotion();
    // The dial was turned: while the vessel runs, the course follows it.
    void Steer();
    // One timer tick: the vessel moves one step; once the line has a fix, a depth when one is due.
    void Tick();
    // "ОМС": a position fix of the vessel with its number, its depth, and the line's caption or the
    // track back to the previous fix.
    void TakeFix();
    // "Конец галса": numbering starts again and the line number goes up by one.
    void EndLine();

    // Runs the first count events of a journal (all of them when count is larger) through this
    // exercise, which must be fresh, showing each input on its control as it goes. Depths come from the
    // journal, never from the generator. An operation that fails fails here as it failed live, and the
    // replay goes on as the live run went on past the error box. This exercise journals each event
    // once, so afterwards its journal is the given one's first count events.
    void Replay(const SurveyJournal& journal, std::size_t count);
    // Replays a whole journal, as a saved exercise is opened, and leaves the vessel stopped: the trainee
    // goes on from there with the switch. The stop is not journaled, since it changes nothing that the
    // exercise shows but the switch, and the next dial or switch event journals the switch as it is.
    void Open(const SurveyJournal& journal);
    // Empties the exercise and its view back to the window's start layout, as the window stood before
    // its first event, so that another exercise can be replayed into the same window.
    void Reset();
    // How many times the exercise was reset: a reader that follows the journal tells by it that the
    // journal it sees is another exercise's, however long.
    std::uint64_t Resets() const { return m_resets; }
    const SurveyJournal& Journal() const { return m_journal; }
    // The exercise as the engine holds it: the state variables and the lists' texts. Its items are the
    // window's controls once shown, and the engine keeps none of them.
    const SurveyRules::ExerciseModel& Model() const { return m_engine.Model(); }
    // The window's layout as the exercise starts from it.
    const SurveyRules::ExerciseStart& StartLayout() const { return m_engine.Start(); }

    // Where the exercise reports each fix and automatic sounding; none by default.
    void SetRecord(SurveyRecord* record) { m_record = record; }
    // Where soundings take their depths; the program's generator by default. Whatever it gives is
    // journaled, so a replay needs no source.
    void SetDepthSource(std::unique_ptr<SurveyRules::DepthSource> source);
    // Runs after each event is journaled and applied, also when its operation then fails (an end of
    // line that cannot read its number), so whatever keeps the journal misses none; none by default.
    std::function<void(const JournalEvent&)> OnJournaled;
    // Runs after each operation that went through, so a view can follow the exercise without asking it
    // on a clock; none by default.
    std::function<void()> AfterEvent;

    // The items that the newest operations plotted last: a fix's mark, a label (a number, a caption or a
    // depth) and a track, each on the panel it was plotted on.
    TPlotted E;
    TPlotted L;
    TPlotted Li;

private:
    // Journals an event, applies it, and shows what it changed. The event goes in first, so an
    // operation that fails is journaled too.
    void Run(const JournalEvent& event, SurveyRules::DepthSource& depths);
    void Show(const SurveyRules::ExerciseChange& change);
    void ShowChartItems(std::size_t from, std::size_t to);
    void ShowTracingItems(std::size_t from);
    void Report(const SurveyRules::ExerciseChange& change);

    SurveyControls c;
    SurveyRules::ExerciseEngine m_engine;
    SurveyRecord* m_record = nullptr;
    SurveyJournal m_journal;
    std::uint64_t m_resets = 0;
    std::unique_ptr<SurveyRules::DepthSource> m_depths;
};

// The platform's number texts in the rules' terms: what the window's exercise writes and reads back.
SurveyRules::TextRules WindowNumberTexts();
