#pragma once

// The general services behind saving and printing: the dialogs that ask where and whether to replace,
// the folder the next save dialog opens in, and (WholeFile.h) a write that leaves a file whole or
// untouched. Qt-facing; the layers that build on it use Qt privately.

#include "WholeFile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QPrinter;
class QWidget;

// What a save dialog asks, and what the user answered.
struct TFileRequest {
    std::string Title;
    std::vector<std::string> Filters; // "Name (*.ext)", the first one preselected
    std::string FileName;             // the suggested name, without a folder
    std::string Folder;               // where the dialog opens; filled in by ChooseFileToSave
};

struct TFileChoice {
    std::string Path;
    int Filter = 0; // the index of the filter the user left selected
};

// The dialogs through which a command asks the user where its output goes. Whoever runs the commands
// hands one in: the program the system's dialogs, a test its own answers.
class TFileDialogs {
public:
    TFileDialogs() = default;
    TFileDialogs(const TFileDialogs&) = delete;
    TFileDialogs& operator=(const TFileDialogs&) = delete;
    virtual ~TFileDialogs() = default;

    // No answer when the user cancels.
    virtual std::optional<TFileChoice> ChooseFileToSave(QWidget* parent, const TFileRequest& request) = 0;
    // Sets printer up for the printer or file the user chose; false when the user cancels.
    virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // The file the user picks to read, of one of the request's filters; no answer when the user cancels.
    virtual std::optional<std::string> ChooseFileToOpen(QWidget* parent, const TFileRequest& request) = 0;
    // A question that the user answers yes or no before a command goes on; no is the safe default.
    virtual bool ConfirmYesNo(QWidget* parent, const std::string& title, const std::string& question) = 0;
    // Whether the file at path, which exists, may be replaced. The caller asks it about the name it
    // will write, once any suffix is added; the save dialog itself asks nothing.
    virtual bool AskReplace(QWidget* parent, const std::string& path) = 0;
    // A line of text the user types, offered with initial; no answer when the user cancels. An empty
    // answer is an answer.
    virtual std::optional<std::string> AskText(QWidget* parent, const std::string& title,
                                               const std::string& label, const std::string& initial) = 0;
};

// The system's save and print dialogs.
TFileDialogs& SystemFileDialogs();

// Asks through dialogs. The dialog opens in the folder remembered last (RememberFolder) while the
// program runs, or in the home folder; nothing of it is kept between runs.
std::optional<TFileChoice> ChooseFileToSave(TFileDialogs& dialogs, QWidget* parent, TFileRequest request);

// Asks through dialogs which file to open, in the same remembered folder as ChooseFileToSave.
std::optional<std::string> ChooseFileToOpen(TFileDialogs& dialogs, QWidget* parent, TFileRequest request);

// Remembers the folder of path, a file just saved, for the next save dialog. A folder of a pseudo file
// system (/proc, /sys, /dev and their like) is never remembered: a file dialog that opens there lists
// files that are no files and may hang reading them. Call it from the thread that shows the dialogs.
void RememberFolder(const std::string& path);

// path with the given suffix ("png") added unless it already ends with one of the known ones.
std::string WithSuffix(const std::string& path, const std::string& suffix,
                       const std::vector<std::string>& known);
