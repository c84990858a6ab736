/*
 * Each dialog call goes straight to the function the test set for it, or to a fixed fallback.
 * Questions and offered texts are recorded before that function runs, so it already finds its own
 * entry in the list.
 */
#include "TestDialogs.h"

#include <QPrinter>

std::optional<TFileChoice> TestDialogs::ChooseFileToSave(QWidget*, const TFileRequest& request) {
    return SaveAnswer ? SaveAnswer(request) : std::nullopt;
}

bool TestDialogs::ChoosePrinter(QWidget*, QPrinter& printer) {
    const std::optional<std::string> file = PrintAnswer ? PrintAnswer() : std::nullopt;
    if (!file) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(ToQt(*file));
    // Runs last, so it can change what was set above; a cancel has returned earlier with the
    // printer untouched.
    if (PrinterChoice) {
        PrinterChoice(printer);
    }
    return true;
}

std::optional<std::string> TestDialogs::ChooseFileToOpen(QWidget*, const TFileRequest& request) {
    return OpenAnswer ? OpenAnswer(request) : std::nullopt;
}

bool TestDialogs::ConfirmYesNo(QWidget*, const std::string&, const std::string& question) {
    QuestionsAsked.push_back(question);
    return YesNoAnswer && YesNoAnswer(question);
}

bool TestDialogs::AskReplace(QWidget*, const std::string& path) {
    ReplaceQuestions.push_back(path);
    return ReplaceAnswer && ReplaceAnswer(path);
}

std::optional<std::string> TestDialogs::AskText(QWidget*, const std::string&, const std::string& label,
                                                const std::string& initial) {
    TextOffered.push_back(initial);
    // The explicit empty string matters: std::nullopt would mean a cancel.
    return TextAnswer ? TextAnswer(label) : std::optional<std::string>(std::string());
}
