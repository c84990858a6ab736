#pragma once

#include "SurveyControls.h"
#include "SurveyJournal.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class SurveyRecord;
class TCircle;
class TLabel;
class TLine;

// One survey exercise: the state that lives as long as the window, and the operations that the
// window's events run. The vessel is steered with the dial and the switch, moves one step a tick, and
// takes position fixes along numbered survey lines; depths are laid on the tracing at each fix and,
// once a line has a fix, every time the distance sum passes 300.
//
// Each operation reads its inputs from the controls once, journals them, and then runs on the
// journaled values alone, whatever started it (the mouse, a key, code). Replay runs the same
// operations on a journal's values, so the live run and its replay share every line of the exercise.
class Survey {
public:
    explicit Survey(const SurveyControls& controls) : c(controls) {}

    // Sets the exercise up once the window exists: the dial at the marker's rotation, the first line
    // without fixes, the tracing laid over the sheet, no soundings yet.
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
    const SurveyJournal& Journal() const { return m_journal; }

    // Where the exercise reports each fix and automatic sounding; none by default.
    void SetRecord(SurveyRecord* record) { m_record = record; }
    // Runs after each operation that went through, so a view can follow the exercise without asking it
    // on a clock; none by default.
    std::function<void()> AfterEvent;

    // The exercise's state. Coordinates are the chart's, except the sounding anchor (x0, y0), which is
    // the tracing's.
    std::int32_t n = 0; // number of the next fix of the current line; 1 while the line has none
    double X = 0;       // centre of the newest fix mark
    double Y = 0;
    double x1 = 0; // centre of the fix before it, as read back from the fix lists
    double y1 = 0;
    double x0 = 0; // the sounding anchor: where the newest depth label was laid
    double y0 = 0;
    double rasst = 0;     // distance sum that decides the next automatic sounding
    double u = 0;         // course in degrees, 0 up the screen, clockwise
    bool sonar = false;   // soundings are on from the first fix of the exercise
    TCircle* E = nullptr; // the items created last; they belong to the panels they sit on
    TLabel* L = nullptr;
    TLine* Li = nullptr;

private:
    // Journals an event, then runs its operation on the event's values. The event goes in first, so an
    // operation that fails is journaled too.
    void Run(const JournalEvent& event);
    void RunSwitch(bool checked, double dialValue);
    void RunSteer(bool checked, double dialValue);
    void RunTick(double speed);
    // line is the line field's text as the fix found it; a line's first fix puts it in the caption.
    void RunFix(const std::string& line);
    void RunEndLine(const std::string& line);
    void CourseFromDial(double dialValue);
    // The depth of a sounding: the journal's while replaying, else the generator's; journaled either way.
    int DrawDepth();
    TLabel* LayDepth(double x, double y);

    SurveyControls c;
    SurveyRecord* m_record = nullptr;
    // Whether the course changed since the newest fix: the next track then follows the bearing.
    bool m_turnedSinceFix = false;
    SurveyJournal m_journal;
    int m_replayDepth = JournalEvent::kNoDepth; // the depth the event being replayed laid
    bool m_replaying = false;
};
