#pragma once

// Saving what the user asked for, in the window's language: the question before a file is replaced,
// and the whole write (WriteWhole) whose failure shows in the error box while the exercise goes on.

#include <functional>
#include <string>

class QIODevice;
class QWidget;
class TFileDialogs;
struct TWriteOutcome;

// Whether path may be written: yes when nothing lies there, or when a file does and the user agrees,
// asked through dialogs about this very name (with any suffix added). Anything else at path (a folder,
// a symbolic link, a pipe) is left to the write, which refuses it and says why.
bool MayReplace(TFileDialogs& dialogs, QWidget* parent, const std::string& path);

// Writes a file whole or not at all. A failure shows in the error box, saying what (the thing being
// saved, as a noun) could not be saved where and why. Once the file is written, the next save dialog
// opens in its folder. Returns whether the file was written.
bool SaveWhole(const std::string& path, const std::string& what,
               const std::function<bool(QIODevice&)>& write);

// The same write for a file that no save dialog chose (a print to a file): failure opens the box's
// text ("Не удалось напечатать карту в файл «…»"), the reason follows it; no folder is remembered.
bool WriteWholeOrSay(const std::string& path, const std::string& failure,
                     const std::function<bool(QIODevice&)>& write);

// What the error box says of a write that failed, for a write made where no box may open (another
// thread), to be shown later through ReportError: what failed ("Не удалось … «path»"), then why; or,
// for a save, what could not be saved where, then why.
std::string FailureText(const std::string& failure, const TWriteOutcome& outcome);
std::string NotSavedText(const std::string& path, const std::string& what, const TWriteOutcome& outcome);
