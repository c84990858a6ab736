#pragma once

#include "SurveyRecord.h"

#include <memory>
#include <string>

class TForm1;
class TLogWindow;
class TSheetCommands;
class TSheetExport;

// Keeps what the trainee did: records every fix and sounding as the exercise runs, and on the user's
// command saves or prints the sheet or opens the log. It changes nothing in the exercise.
class SurveyKeeping {
public:
    explicit SurveyKeeping(TForm1& form);
    ~SurveyKeeping();

private:
    void ShowLog();
    std::string Summary() const;

    TForm1& m_form;
    SurveyRecord m_record;
    std::unique_ptr<TSheetExport> m_export;
    std::unique_ptr<TSheetCommands> m_commands;
    std::unique_ptr<TLogWindow> m_log; // made when first opened
};
