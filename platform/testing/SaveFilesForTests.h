#pragma once

// Only test targets include this header. It answers the save and print dialogs in place of a user, so
// a test never waits on a modal dialog; without an answer set, the real dialogs open.

#include "../SaveFiles.h"

#include <functional>
#include <optional>
#include <string>

// Answers every save dialog; an empty answer is a cancel. Pass an empty function to restore the dialogs.
void AnswerSaveDialogsForTests(std::function<std::optional<TFileChoice>(const TFileRequest&)> answer);

// Answers the print dialog: the printer writes PDF into the file named, or nothing is printed when the
// answer is empty.
void AnswerPrintDialogForTests(std::function<std::optional<std::string>()> answer);
