#pragma once

#include <memory>
#include <string>
#include <vector>

class TForm;

// A separate, non-modal window with a table that grows one row at a time, and a button that saves the
// table as CSV. Its title counts the rows ("Журнал — 3 записи"). Closing it only hides it.
class TLogWindow {
public:
    TLogWindow(TForm& owner, std::vector<std::string> columns);
    ~TLogWindow();

    void AddRow(std::vector<std::string> row);
    int RowCount() const;
    // Shows the window, or brings it to the front when it is already shown.
    void Show();
    // Asks for a file, then writes the header and every row to it as CSV.
    void SaveCsv();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// "N записей" with the noun agreeing with N.
std::string RecordCountText(int count);
