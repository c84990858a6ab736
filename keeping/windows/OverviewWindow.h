#pragma once

#include "ExerciseModel.h"
#include "Geometry.h"
#include "SheetContent.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class SurveyJournal;
class TControl;
class TPanel;
class TForm;

// What the overview shows, by the components that hold it, and the journal its time line runs over.
struct TOverviewContent {
    TPanel* Chart = nullptr;    // the chart panel, whose items are the fix marks, numbers, captions, tracks
    TPanel* Tracing = nullptr;  // the depth tracing, laid over the sheet
    TControl* Sheet = nullptr;  // the sheet, whose frame the overview draws
    TControl* Vessel = nullptr; // the marker
    const SurveyJournal* Journal = nullptr;
    SurveyRules::ExerciseStart Start; // the layout the exercise started from, which its replay starts from
    // The instructor's plan, in chart coordinates, drawn dashed with its numbers under the items.
    std::function<std::vector<TPlannedStroke>()> Planned;
};

// A separate, resizable, non-modal window that shows the whole exercise scaled to fit: the sheet's
// frame, the plan, every item and the vessel. The wheel zooms about the pointer, a drag pans, Home fits
// everything again; while following is on, the vessel stays in view. Under it, a time line over the
// journal replays the exercise: at any position the view shows the exercise as it stood then, from the
// rules' replay, and the live exercise goes on untouched.
//
// The items are drawn once into a cached image and only new ones are added to it; zoom, pan and resize
// draw everything again. A hidden overview does nothing at all and lets its cache and replay go.
class TOverviewWindow {
public:
    TOverviewWindow(TForm& owner, const TOverviewContent& content);
    ~TOverviewWindow();
    TOverviewWindow(const TOverviewWindow&) = delete;
    TOverviewWindow& operator=(const TOverviewWindow&) = delete;

    // Shows the window fitted to the whole exercise, or brings it to the front when it is shown.
    void Show();
    // Tells the window that the exercise ran an event.
    void ExerciseChanged();
    // Tells the window that the plan was set or removed.
    void PlanChanged();

    // Fits the sheet, every item and the vessel into the view.
    void FitAll();
    bool Following() const;
    void SetFollowing(bool following);

    // The time line. Its positions count events: position k shows the exercise after its first k
    // events; at the journal's end the view is live again. What it says is the exercise's own time, a
    // second a tick, with the fixes and ends of line marked at their moments and, under it, the course,
    // speed, line and fixes of the moment shown.
    bool Replaying() const;
    std::size_t Position() const;
    void Seek(std::size_t events);
    // Plays at speed times the exercise's own pace of a tick a second (1, 10 or 60).
    void Play(int speed);
    void Pause();
    bool Playing() const;
    // One event on; at the end it stays there.
    void Step();
    // Runs the time line over another journal, one read from a file, instead of the live exercise's;
    // nullptr goes back to the live one. The journal must outlive its showing.
    void ShowJournal(const SurveyJournal* journal);

    // Called with the number of log rows the moment shown had reached (each row is one depth laid),
    // or with -1 when the live exercise is shown.
    std::function<void(int)> OnMoment;
    // The number of log rows the moment shown had reached, or -1 while live.
    int MomentRows() const;

    // Where a point of the chart shows in the view, and back.
    TPointF ToView(TPointF chart) const;
    TPointF ToChart(TPointF view) const;
    // The view's size in its own units.
    TPointF ViewSize() const;
    // The items shown now, as the rules describe them: live, the chart's and the tracing's; replaying,
    // those of the moment shown.
    std::vector<SurveyRules::ModelItem> ShownChart() const;
    std::vector<SurveyRules::ModelItem> ShownTracing() const;
    // The vessel shown now: its box's corner in chart units and its rotation.
    TPointF ShownVessel() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
