/*
 * Connects the class code to the ways of running it: reading a password, joining an exercise
 * window to a class, replaying an exercise file as a trainee without a window, and opening the
 * station's window. In the replay one timer drives everything: HeadlessRun moves the events that
 * are due into its own journal through the engine, and TClassTrainee sends what that journal has
 * gained. The replay ends once the broker has acknowledged every event, or when it refuses the
 * trainee.
 */
#include "Classroom.h"

#include "ClassStationWindow.h"
#include "ClassTrainee.h"
#include "CommandBinding.h"
#include "Dispatch.h"
#include "ExerciseEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <termios.h>
#include <unistd.h>

using namespace Classroom;

// Takes the first line only, without its line end. A read that fails leaves the password empty and
// is reported just as an empty line is.
PasswordReading ReadClassPassword(const std::string& file) {
    PasswordReading reading;
    if (!file.empty()) {
        std::ifstream in(file);
        if (!in) {
            reading.problem = "cannot read the password file '" + file + "'";
            return reading;
        }
        std::getline(in, reading.password);
    } else {
        // Asked on the terminal with the echo off, or read from standard input when it is no terminal.
        const bool terminal = isatty(STDIN_FILENO) != 0;
        termios saved{};
        if (terminal) {
            // The prompt goes to standard error, so it does not mix with what is written to
            // standard output.
            std::fputs("Пароль: ", stderr);
            std::fflush(stderr);
            tcgetattr(STDIN_FILENO, &saved);
            termios quiet = saved;
            // Only the echo is turned off. The terminal still gathers a whole line, so mistakes
            // can be erased before Enter.
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
        std::getline(std::cin, reading.password);
        if (terminal) {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            // The Enter that ended the password was not echoed, so the cursor is still on the
            // prompt's line.
            std::fputs("\n", stderr);
        }
    }
    // getline removes the line feed but leaves the carriage return of a file with Windows line
    // ends, which would otherwise become part of the password.
    if (!reading.password.empty() && reading.password.back() == '\r') {
        reading.password.pop_back();
    }
    if (reading.password.empty()) {
        reading.problem = "no password";
    }
    return reading;
}

TClassJoin::TClassJoin(const ClassAddress& address, const std::string& trainee, const std::string& password,
                       const TWindowInClass& window) {
    const std::string where = " — занятие «" + address.className + "»: ";
    // Marked here because the trainee begins in Joining and reports only changes, so its first
    // state would never be shown.
    window.mark(where + "подключение…");
    m_trainee = std::make_unique<TClassTrainee>(
        address, trainee, password,
        TClassTrainee::Exercise{window.journal, window.generation, window.model, window.header});
    // The mark function and the text are captured by value, as the handler outlives both the
    // constructor's parameters and its locals.
    m_trainee->OnLinkChanged = [mark = window.mark, where](TClassTrainee::Link link) {
        switch (link) {
        case TClassTrainee::Link::Joining:
            mark(where + "подключение…");
            break;
        case TClassTrainee::Link::Joined:
            mark(where + "подключено");
            break;
        case TClassTrainee::Link::Reconnecting:
            mark(where + "переподключение…");
            break;
        case TClassTrainee::Link::Refused:
            mark(where + "отказано");
            break;
        }
    };
    m_trainee->OnPlan = window.plan;
}

TClassJoin::~TClassJoin() {
    // Said while the trainee is still whole; its own destructor does not announce that it leaves.
    m_trainee->Leave();
}

// [SECTION] The headless trainee

namespace {

// Feeds a journal's events into a growing one at a pace of ticks a second, through the engine.
class HeadlessRun {
public:
    // The source is kept by reference and must outlive the run. Time counts from here, not from
    // the first Advance.
    HeadlessRun(const SurveyJournal& source, double speed)
        : m_source(source), m_speed(speed), m_engine(SurveyRules::PlainTexts()) {
        m_clock.start();
    }

    // Applies every event whose time has come: the events between ticks at once, a tick when due.
    void Advance() {
        // Reckoned from the time elapsed and not from the number of calls, so a late timer catches
        // up. At 10 ticks a second, 250 ms gives 2 + 1 = 3 ticks due; the added one lets the first
        // tick go at once.
        const auto due = static_cast<std::uint64_t>(double(m_clock.elapsed()) * m_speed / 1000.0) + 1;
        while (m_next < m_source.Size()) {
            const JournalEvent& event = m_source[m_next];
            // Stops on the tick without passing it, so the events behind it wait too and the order
            // is kept.
            if (event.kind == JournalKind::Tick && m_ticks >= due) {
                return;
            }
            JournalEvent copy = event;
            // These events hold the place of their text in the source journal. The text is added
            // to the new journal and the copy is given its place there, or it would name another
            // text or none.
            if (event.kind == JournalKind::Fix || event.kind == JournalKind::EndLine) {
                copy.payload = {static_cast<std::uint32_t>(m_journal.AddText(m_source.Text(event.Text()))),
                                0};
            }
            // Added before it is applied, because the line's text is looked up in the new journal.
            m_journal.Add(copy);
            SurveyRules::KeptDepth depth(copy);
            m_engine.Apply(copy, SurveyRules::LineText(m_journal, copy), depth);
            m_ticks += event.kind == JournalKind::Tick ? 1 : 0;
            ++m_next;
        }
    }
    bool Done() const { return m_next == m_source.Size(); }
    const SurveyJournal& Journal() const { return m_journal; }
    const SurveyRules::ExerciseModel& Model() {
        // The map needs no items; a long exercise should not hold them.
        m_engine.ForgetItems();
        return m_engine.Model();
    }

private:
    const SurveyJournal& m_source;
    double m_speed;
    SurveyRules::ExerciseEngine m_engine;
    SurveyJournal m_journal;
    QElapsedTimer m_clock;
    std::size_t m_next = 0;
    std::uint64_t m_ticks = 0;
};

} // namespace

// Returns 0 when the whole exercise was acknowledged, 1 when the file could not be read and 3 when
// the broker refused the trainee.
int RunHeadlessTrainee(const std::string& file, const ClassAddress& address, const std::string& trainee,
                       const std::string& password, double speed) {
    int argc = 1;
    char name[] = "lovremina";
    char* argv[] = {name, nullptr};
    // Timers need the application to exist first. It keeps references to argc and argv, so both
    // are locals that live as long as it does.
    QCoreApplication application(argc, argv);
    SetErrorReporter(
        [](const std::exception& error) { std::fprintf(stderr, "lovremina: %s\n", error.what()); });
    const ExerciseReading reading = ReadExerciseFile(file);
    if (!reading.Journal) {
        std::fprintf(stderr, "lovremina: %s: %s\n", file.c_str(), reading.Problem.c_str());
        return 1;
    }
    ExerciseHeader header = reading.Header;
    // The name the trainee joins under replaces the one in the file, so the header agrees with the
    // topics it is sent on.
    header.Trainee = trainee;
    HeadlessRun run(*reading.Journal, speed);
    TClassTrainee sender(
        address, trainee, password,
        {[&run]() -> const SurveyJournal& { return run.Journal(); }, [] { return std::uint64_t(0); },
         [&run]() -> const SurveyRules::ExerciseModel& { return run.Model(); }, [header] { return header; }});
    int status = 0;
    QTimer pace;
    QTimer end;
    end.setSingleShot(true);
    ConnectCommand(&end, &QTimer::timeout, &pace, [] { QCoreApplication::quit(); });
    sender.OnLinkChanged = [&](TClassTrainee::Link link) {
        if (link == TClassTrainee::Link::Refused) {
            std::fprintf(stderr, "lovremina: the broker refused %s: %s\n", trainee.c_str(),
                         sender.Refusal().c_str());
            status = 3;
            // Left to a timer, since a quit called before the event loop runs would have no
            // effect.
            end.start(0);
        }
    };
    // Nobody watches a headless trainee's window: why it cannot reach the broker is said once, and it
    // goes on trying, as a broker started late or a network come back is then joined.
    bool toldUnreachable = false;
    sender.OnUnreachable = [&](const std::string& why) {
        if (!toldUnreachable) {
            toldUnreachable = true;
            std::fprintf(stderr, "lovremina: cannot reach the class's broker at %s:%d: %s; trying again\n",
                         address.host.c_str(), address.port, why.c_str());
        }
    };
    ConnectCommand(&pace, &QTimer::timeout, &pace, [&] {
        // Advance goes first, so that events falling due are sent in the same turn and do not wait
        // for the trainee's own slower clock.
        run.Advance();
        sender.Follow();
        // Being done is not enough, as events may still be on their way. The isActive check
        // matters because this runs every 10 ms: starting the end timer anew each time would keep
        // it from ever running out.
        if (run.Done() && sender.Acknowledged() == run.Journal().Size() && !end.isActive()) {
            // Joined a moment more, so that the last state goes out with the last event.
            end.start(1000);
        }
    });
    pace.start(10);
    QCoreApplication::exec();
    sender.Leave();
    return status;
}

// [SECTION] The station

TClassStationHandle::TClassStationHandle(const ClassAddress& address, const std::string& user,
                                         const std::string& password)
    : m_window(std::make_unique<TClassStationWindow>(address, user, password)) {
    m_window->Show();
}

// Defined where the window's header is included, as unique_ptr needs the whole type to delete it.
TClassStationHandle::~TClassStationHandle() = default;
