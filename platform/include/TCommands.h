#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TControl;
class TForm;

// The commands a user starts in a form's window: each by its keys anywhere in the window, and all of
// them, in the order added, from the context menu that a right click on one of the menu areas opens.
// Every handler runs through DispatchCommand, so whatever it throws ends in the one error box as an
// event's error does; there is no way to add a command that bypasses it.
class TCommands {
public:
    TCommands(TForm& form, std::vector<TControl*> menuAreas);
    ~TCommands();
    TCommands(const TCommands&) = delete;
    TCommands& operator=(const TCommands&) = delete;

    // text is the menu entry; keys a portable key text ("Ctrl+S"), which the entry shows after a tab,
    // or empty for a command of the menu alone.
    // enabled, when given, says whether the command can run now: the menu shows it greyed when it
    // cannot, as a toolkit's action does. Its keys still run the handler, which then says why not.
    void Add(const std::string& text, const std::string& keys, std::function<void()> handler,
             std::function<bool()> enabled = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
