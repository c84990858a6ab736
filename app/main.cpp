#include "CommandLine.h"
#include "RecoveryFile.h"
#include "SurveyKeeping.h"
#include "TApplication.h"
#include "Termination.h"
#include "Unit1.h"

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    // A write that would grow a file past the file size limit (ulimit -f) raises SIGXFSZ, which ends
    // the process by default, mid-save, with the exercise unsaved. Ignored, the write fails with EFBIG
    // instead, and the save reports it like any other failed write while the exercise goes on.
    std::signal(SIGXFSZ, SIG_IGN);
    // The command line is read before the application object exists, so --help works without a
    // display.
    const CommandLineAnswer answer = ReadCommandLine(argc, argv);
    std::fputs(answer.out.c_str(), stdout);
    std::fputs(answer.err.c_str(), stderr);
    if (answer.next == CommandLineAnswer::Next::Exit) {
        return answer.exitCode;
    }
    TApplication application(argc, argv);
    Application->SetDesktopIdentity("lovremina");
    Application->Initialize();
    Application->CreateForm(Form1);
    // The global names the window on screen, also after an opened exercise took its place.
    // Nothing is lost when the program dies: the exercise is kept as it runs, a signal to end makes it
    // durable first, and the next start offers it back.
    Form1->Keeping().KeepRecovery(DefaultRecoveryFolder());
    OnTerminationSignal([] { Form1->Keeping().KeepRecoveryForNextStart(); });
    if (!answer.file.empty()) {
        Form1->Keeping().OpenAtStart(answer.file);
    } else {
        Form1->Keeping().OfferRecoveryAtStart();
    }
    return Application->Run();
}
