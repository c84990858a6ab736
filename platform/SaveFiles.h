#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QIODevice;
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

// Asks with the system's save dialog. It opens in the folder of the file chosen last while the program
// runs, or in the home folder; nothing of it is kept between runs. No answer when the user cancels.
std::optional<TFileChoice> ChooseFileToSave(QWidget* parent, TFileRequest request);

// path with the given suffix ("png") added unless it already ends with one of the known ones.
std::string WithSuffix(const std::string& path, const std::string& suffix,
                       const std::vector<std::string>& known);

// Writes a file whole or not at all: write fills a temporary file beside the target, which replaces
// the target only once it is complete. When anything fails, the target stays as it was and a box says
// what (what: the thing being saved, as a noun) failed and where; the event loop goes on meanwhile.
// Returns whether the file was written.
bool WriteWhole(const std::string& path, const std::string& what,
                const std::function<bool(QIODevice&)>& write);

// Shows a failure to write or print in the application's error box; the event loop goes on meanwhile.
void ReportFailure(const std::string& message);
