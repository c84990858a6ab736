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
    return true;
}

bool TestDialogs::AskReplace(QWidget*, const std::string& path) {
    ReplaceQuestions.push_back(path);
    return ReplaceAnswer && ReplaceAnswer(path);
}
