#pragma once

#include <functional>
#include <string>

class QIODevice;
struct TWriteOutcome;

// Writes a file whole or not at all (WriteWhole). A failure shows in the error box, saying what (the
// thing being saved, as a noun) could not be saved where and why; the exercise goes on meanwhile.
// Returns whether the file was written.
bool SaveWhole(const std::string& path, const std::string& what,
               const std::function<bool(QIODevice&)>& write);

// What the error box says of a write that failed, for a write made where no box may open (another
// thread), to be shown later through ReportError.
std::string NotSavedText(const std::string& path, const std::string& what, const TWriteOutcome& outcome);
