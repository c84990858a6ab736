#pragma once

// "Подключиться к занятию…": the class's address, the trainee's name and the password, for a window
// to join a class as `--class URL --trainee NAME` joins it at the start. While joined, the same window
// says so and offers to leave the class.

#include <functional>
#include <memory>
#include <string>

class TForm;

class TClassJoinDialog {
public:
    struct Choice {
        std::string address; // mqtt://HOST[:PORT]/CLASS, as typed
        std::string trainee;
        std::string password;
    };
    // join takes the choice and throws Exception, in Russian, when it cannot be used; the dialog then
    // stays open for it to be put right. leave leaves the class joined.
    TClassJoinDialog(TForm& owner, std::function<void(const Choice&)> join, std::function<void()> leave);
    ~TClassJoinDialog();
    TClassJoinDialog(const TClassJoinDialog&) = delete;
    TClassJoinDialog& operator=(const TClassJoinDialog&) = delete;

    // Shows the dialog; joined is what the title's mark says of the class joined, empty when none is.
    void Show(const std::string& joined);
    // Says anew whether a class is joined, while the dialog is open.
    void Update(const std::string& joined);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
