#pragma once

#include "SheetContent.h"
#include "SurveyPlan.h"
#include "SurveyRecord.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Survey;
class SurveyJournal;
class TCommands;
class TControl;
class TFileDialogs;
class TForm;
class TLogWindow;
class TOverviewWindow;
class TPanel;
class TPlanDialog;
class TSheetExport;
namespace SurveyRules {
class Debriefer;
}

// Keeps what the trainee did: records every fix and sounding as the exercise runs, and on the user's
// command saves or prints the sheet or opens the log. It changes nothing in the exercise.
class SurveyKeeping {
public:
    // chart and tracing are the panels a saved sheet shows, and a right click on them offers the
    // commands.
    SurveyKeeping(TForm& form, Survey& survey, TControl* chart, TControl* tracing);
    ~SurveyKeeping();
    SurveyKeeping(const SurveyKeeping&) = delete;
    SurveyKeeping& operator=(const SurveyKeeping&) = delete;

    const SurveyRecord& Record() const { return m_record; }
    // The dialogs the commands ask through; the system's until others are handed in.
    void SetDialogs(TFileDialogs& dialogs);
    // Opens the overview, as its command does.
    void ShowOverview();
    // The overview, once the user has opened it; null before.
    TOverviewWindow* Overview() const { return m_overview.get(); }
    TFileDialogs& Dialogs() const { return *m_dialogs; }

    // Where an exercise read from a file goes once it has been checked whole: a window never takes a
    // second exercise, so whoever holds the window makes a fresh one for it.
    std::function<void(const SurveyJournal&)> OnOpened;
    // Replays a checked journal into this window's exercise, which must be fresh, and counts it saved.
    void Adopt(const SurveyJournal& journal);
    // Opens the file named on the command line into this fresh window before it shows; a file that
    // cannot be opened is reported once the window is up, and the exercise starts empty.
    void OpenAtStart(const std::string& path);
    // Whether the sheet is being saved or printed, which goes on beside the exercise.
    bool Busy() const;

    // The plan the lines run are held against; none until the user sets one.
    const SurveyRules::SurveyPlan& Plan() const { return m_plan; }
    // Draws the plan's lines dashed on the sheet, and holds the lines run against it; an empty plan
    // removes it, and the chart is then as it was.
    void SetPlan(SurveyRules::SurveyPlan plan);
    // The debrief of every line run so far, as the log's "Разбор" tab and the sheet show it.
    TSheetTable Debrief();

private:
    void ShowLog();
    void SaveExercise();
    void OpenExercise();
    void ShowPlan();
    // The sheet the plan is drawn on: the chart's first layout panel.
    TPanel* Sheet() const;
    std::vector<TPlannedStroke> PlannedStrokes() const;
    std::string Summary() const;

    TForm& m_form;
    Survey& m_survey;
    SurveyRecord m_record;
    TFileDialogs* m_dialogs;
    std::unique_ptr<TSheetExport> m_export;
    std::unique_ptr<TCommands> m_commands;
    std::unique_ptr<TLogWindow> m_log; // made when first opened
    TControl* m_chart;
    TControl* m_tracing;
    std::unique_ptr<TOverviewWindow> m_overview; // made when first opened
    std::unique_ptr<TPlanDialog> m_planDialog;   // made when first opened
    SurveyRules::SurveyPlan m_plan;
    std::unique_ptr<SurveyRules::Debriefer> m_debriefer; // made when first asked
    std::size_t m_savedEvents = 0; // the journal's length when it was last saved or opened
};
