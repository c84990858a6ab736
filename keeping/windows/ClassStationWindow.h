#pragma once

// The instructor's station: a plain window with the class's table (trainee, joined, line, fixes,
// course, speed, distance off the planned line and whether within its tolerance, last heard), which
// sorts by any column and marks who is off the line; a map of every trainee's vessel and track in a
// colour of its own; "Разослать план…", which gives every trainee a plan; "Собрать упражнения", which
// saves each trainee's exercise into a folder as exercise files; and "Разбор занятия…", the class's
// debrief (one row per trainee and line, the single debrief's figures) as a table, CSV and PDF. It is a
// view of the station's copy of the class and keeps nothing of its own but how far the debrief has
// followed it.

#include "ClassMessages.h"
#include "SheetContent.h"

#include <memory>
#include <optional>
#include <string>

class QWidget;
class TClassStation;

// A rectangle of the chart, in its units.
struct TChartArea {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

class TClassStationWindow {
public:
    TClassStationWindow(const Classroom::ClassAddress& address, const std::string& user,
                        const std::string& password);
    ~TClassStationWindow();
    TClassStationWindow(const TClassStationWindow&) = delete;
    TClassStationWindow& operator=(const TClassStationWindow&) = delete;

    void Show();
    // Asks for a folder and saves every trainee's exercise there.
    void CollectExercises();
    // Asks for a plan file and gives its plan to the whole class.
    void PushPlan();
    // Reads the plan file at path and gives its plan to the class; a file that is no plan is refused
    // in the error box.
    void PushPlanFrom(const std::string& path);
    // Saves every trainee's exercise into folder, and says what was saved in the status line.
    void CollectInto(const std::string& folder);

    // Fits the map to one trainee's track, as a double click on its row does (a second one goes back
    // to the whole class); empty for the whole class.
    void Follow(const std::string& trainee);
    const std::string& Followed() const;
    // What the map shows of the chart now; nothing before any trainee has a track.
    std::optional<TChartArea> MapShows() const;

    // The class's debrief now: one row per trainee and line, with the single debrief's figures.
    TSheetTable Debrief();
    // Opens the class's debrief in a window of its own, which follows the class while it shows.
    void ShowDebrief();
    // Saves the class's debrief at path as CSV or as PDF; a failure shows in the error box.
    void SaveDebriefCsv(const std::string& path);
    void SaveDebriefPdf(const std::string& path);
    // The debrief's window, once opened; null before.
    QWidget* DebriefWindow() const;

    QWidget* Window() const;
    const TClassStation& Station() const;

private:
    void Refresh();
    void ShowDebriefTable();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
