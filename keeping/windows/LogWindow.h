#pragma once

#include "SheetContent.h"

#include <functional>
#include <memory>
#include <string>

class SurveyRecord;
class TFileDialogs;
class TForm;

// A separate, non-modal window that shows the record as a table, one row per fix and sounding, and a
// button that saves it as CSV. It holds no copy of the rows: the table asks the record for the rows in
// sight. Its title counts the rows ("Журнал — 3 записи"). It follows the record at most five times a
// second: a row after a quiet spell shows at once, rows that come faster show together within 0.2 s.
// Escape or closing only hides it.
//
// A second tab, "Разбор", shows the debrief of the lines run, one row per line, with a button that saves
// it as CSV by the same rules. It follows the exercise at most five times a second, and only while it
// is in sight.
class TLogWindow {
public:
    TLogWindow(TForm& owner, const SurveyRecord& record);
    ~TLogWindow();
    TLogWindow(const TLogWindow&) = delete;
    TLogWindow& operator=(const TLogWindow&) = delete;

    // Tells the window that the record has grown at its end.
    void RecordGrew();
    // Shows the rows after the first `rows` greyed, for a moment replayed elsewhere; -1 shows all alike.
    void ShowUpTo(int rows);
    // The rows the table shows.
    int RowCount() const;
    // Shows the window, or brings it to the front when it is already shown.
    void Show();
    // Asks for a file, then writes the record to it as CSV (LogCsv).
    void SaveCsv();

    // The dialog SaveCsv asks through; the system's until another is handed in.
    void SetDialogs(TFileDialogs& dialogs);

    // Where the "Разбор" tab takes its table from; an empty table until it is set.
    void SetDebrief(std::function<TSheetTable()> debrief);
    // Tells the window that the exercise went on or the plan changed.
    void ExerciseChanged();
    // Asks for a file, then writes the debrief to it as CSV.
    void SaveDebriefCsv();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// "N записей" with the noun agreeing with N.
std::string RecordCountText(int count);
