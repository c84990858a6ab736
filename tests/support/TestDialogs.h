#pragma once

// Answers the save and print dialogs in place of a user, so that a test never waits on a modal dialog.
// A test hands it to the window's keeping (TForm1::Keeping().SetDialogs) and sets the answers.

#include "PlatformTesting.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TestDialogs : public TFileDialogs {
public:
    // An empty answer is a cancel; without a function, every dialog is cancelled.
    std::function<std::optional<TFileChoice>(const TFileRequest&)> SaveAnswer;
    // The printer writes PDF into the file named, or nothing is printed when the answer is empty.
    std::function<std::optional<std::string>()> PrintAnswer;
    // The file to open; without a function, the dialog is cancelled.
    std::function<std::optional<std::string>(const TFileRequest&)> OpenAnswer;
    // The answer to a yes-or-no question; without a function, no. Each question asked is kept.
    std::function<bool(const std::string& question)> YesNoAnswer;
    std::vector<std::string> QuestionsAsked;
    // Whether the file at the path asked about may be replaced; without a function, it may not.
    std::function<bool(const std::string& path)> ReplaceAnswer;
    // Every path AskReplace was asked about, in order.
    std::vector<std::string> ReplaceQuestions;
    // The text typed into a text question; no answer is a cancel. Without a function, the
    // question is answered with nothing typed. Each question's offered text is kept.
    std::function<std::optional<std::string>(const std::string& label)> TextAnswer;
    std::vector<std::string> TextOffered;
    // What the user sets in the print dialog besides the file: paper, orientation, pages.
    std::function<void(QPrinter&)> PrinterChoice;

    std::optional<TFileChoice> ChooseFileToSave(QWidget* parent, const TFileRequest& request) override;
    bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
    std::optional<std::string> ChooseFileToOpen(QWidget* parent, const TFileRequest& request) override;
    bool ConfirmYesNo(QWidget* parent, const std::string& title, const std::string& question) override;
    bool AskReplace(QWidget* parent, const std::string& path) override;
    std::optional<std::string> AskText(QWidget* parent, const std::string& title, const std::string& label,
                                       const std::string& initial) override;
};
