#pragma once

#include "SurveyControls.h"

#include <cstdint>

class SurveyRecord;
class TCircle;
class TLabel;
class TLine;

// One survey exercise: the state that lives as long as the window, and the operations that the
// window's events run. The vessel is steered with the dial and the switch, moves one step a tick, and
// takes position fixes along numbered survey lines; depths are laid on the tracing at each fix and,
// once a line has a fix, every time the distance sum passes 300.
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

    // Where the exercise reports each fix and automatic sounding; none by default.
    void SetRecord(SurveyRecord* record) { m_record = record; }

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
    void CourseFromDial();
    TLabel* LayDepth(double x, double y);

    SurveyControls c;
    SurveyRecord* m_record = nullptr;
    // Whether the course changed since the newest fix: the next track then follows the bearing.
    bool m_turnedSinceFix = false;
};
