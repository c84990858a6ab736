#pragma once

#include "SurveyRecord.h"

#include <memory>
#include <string>

class Survey;
class TCommands;
class TControl;
class TFileDialogs;
class TForm;
class TLogWindow;
class TSheetExport;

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
    // Whether the sheet is being saved or printed, which goes on beside the exercise.
    bool Busy() const;

private:
    void ShowLog();
    std::string Summary() const;

    TForm& m_form;
    Survey& m_survey;
    SurveyRecord m_record;
    TFileDialogs* m_dialogs;
    std::unique_ptr<TSheetExport> m_export;
    std::unique_ptr<TCommands> m_commands;
    std::unique_ptr<TLogWindow> m_log; // made when first opened
};
