#pragma once

#include "TComponent.h"

#include <exception>
#include <memory>
#include <string>

class QApplication;
class TForm;

// The process's application object: the Qt application underneath, the forms it owns, the event loop,
// and the default handler for errors that escape an event operation.
class TApplication : public TComponent {
public:
    // Uses the running QApplication if there is one (tests make their own), else creates it. When no
    // display can be opened, prints NoDisplayMessage and ends the process with status 1.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    // Names the program to the desktop: the .desktop file (without its extension) that docks and task
    // bars match the windows to, and the program's built-in icon of that name, which every window shows.
    void SetDesktopIdentity(const std::string& desktopFileName);

    // Seeds the random generator from the clock and reads the locale's decimal separator, once.
    void Initialize();

    // Creates a form owned by the application; the first one created is the main form.
    template <class T> void CreateForm(T*& reference) {
        reference = new T(this);
        if (!m_mainForm) {
            m_mainForm = reference;
        }
    }

    // Shows the main form and runs the event loop until it closes; returns the exit code.
    int Run();
    // Runs the event loop with no main form, until the last window closes (the instructor's station
    // has no trainer's window); returns the exit code.
    int RunWithoutForm();

    // Shows the error's message in a modal box titled "Error" and returns when the user presses OK. The
    // message is plain text; a long quotation in it is shown shortened in the middle.
    void HandleException(const std::exception& error);

private:
    std::unique_ptr<QApplication> m_ownApplication;
    TForm* m_mainForm = nullptr;
    std::string m_iconName; // the window icon's, set once the main window has painted its first frame
};

extern TApplication* Application;

// The one line printed instead of the application object when no display can be opened.
// What the program says when no display opens: which one it tried, and how to name one.
std::string NoDisplayMessage();
