#pragma once

#include <functional>
#include <memory>
#include <vector>

class TControl;
class TForm;

// The commands that keep an exercise: Ctrl+S saves the sheet, Ctrl+P prints it, Ctrl+L opens the log,
// anywhere in the form's window; a right click on one of the menu areas offers the same three in a
// context menu. They only call the handlers; what the commands do is up to the owner.
class TSheetCommands {
public:
    TSheetCommands(TForm& form, std::vector<TControl*> menuAreas);
    ~TSheetCommands();

    std::function<void()> OnSave;
    std::function<void()> OnPrint;
    std::function<void()> OnLog;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
