#include "Classroom.h"
#include "CommandLine.h"
#include "RecoveryFile.h"
#include "Survey.h"
#include "SurveyKeeping.h"
#include "TApplication.h"
#include "Termination.h"
#include "Unit1.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

struct ClassStart {
    std::optional<Classroom::ClassAddress> address;
    std::string password;
    int refusal = 0; // the exit status when the class cannot be started
};

// The class's address, the trainee's name and the password, checked before anything else starts.
ClassStart ReadClassStart(const CommandLineAnswer& answer) {
    ClassStart start;
    const Classroom::AddressReading address = Classroom::ReadClassAddress(answer.classUrl);
    if (!address.address) {
        std::fprintf(stderr, "lovremina: %s\n", address.problem.c_str());
        start.refusal = 2;
        return start;
    }
    const std::string& name =
        answer.classRole == CommandLineAnswer::Class::Instructor ? answer.user : answer.trainee;
    if (!Classroom::NameProblem(name).empty()) {
        std::fprintf(stderr, "lovremina: '%s' is no user name of a class (letters, digits, '-', '_', '.')\n",
                     name.c_str());
        start.refusal = 2;
        return start;
    }
    const PasswordReading password = ReadClassPassword(answer.passwordFile);
    if (!password.problem.empty()) {
        std::fprintf(stderr, "lovremina: %s\n", password.problem.c_str());
        start.refusal = 2;
        return start;
    }
    start.address = address.address;
    start.password = password.password;
    return start;
}

} // namespace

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
    // A class touches the network only when one is named; without one nothing here runs.
    ClassStart classStart;
    if (answer.classRole != CommandLineAnswer::Class::None) {
        classStart = ReadClassStart(answer);
        if (!classStart.address) {
            return classStart.refusal;
        }
    }
    if (answer.classRole == CommandLineAnswer::Class::Headless) {
        return RunHeadlessTrainee(answer.replay, *classStart.address, answer.trainee, classStart.password,
                                  answer.speed);
    }
    TApplication application(argc, argv);
    Application->SetDesktopIdentity("lovremina");
    Application->Initialize();
    if (answer.classRole == CommandLineAnswer::Class::Instructor) {
        const TClassStationHandle station(*classStart.address, answer.user, classStart.password);
        return Application->RunWithoutForm();
    }
    Application->CreateForm(Form1);
    // Nothing is lost when the program dies: the exercise is kept as it runs, a signal to end makes it
    // durable first, and the next start offers it back.
    Form1->Keeping().KeepRecovery(DefaultRecoveryFolder());
    OnTerminationSignal([] { Form1->Keeping().KeepRecoveryForNextStart(); });
    if (!answer.file.empty()) {
        Form1->Keeping().OpenAtStart(answer.file);
    } else {
        Form1->Keeping().OfferRecoveryAtStart();
    }
    if (answer.classRole == CommandLineAnswer::Class::Trainee) {
        Form1->Keeping().JoinClass(*classStart.address, answer.trainee, classStart.password);
    }
    return Application->Run();
}
