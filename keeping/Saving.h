#pragma once

#include <functional>
#include <string>

class QIODevice;

// Writes a file whole or not at all (WriteWhole). A failure shows in the error box, saying what (the
// thing being saved, as a noun) could not be saved where and why; the exercise goes on meanwhile.
// Returns whether the file was written.
bool SaveWhole(const std::string& path, const std::string& what,
               const std::function<bool(QIODevice&)>& write);
