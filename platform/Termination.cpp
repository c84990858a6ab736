#include "Termination.h"

#include "Dispatch.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may do almost nothing: it writes the signal's number into a pipe, and the event
// loop reads it where anything may be done.
int g_pipe[2] = {-1, -1};

void Caught(int signal) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void OnTerminationSignal(std::function<void()> handler) {
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        unsigned char byte = 0;
        if (::read(g_pipe[0], &byte, 1) != 1) {
            return;
        }
        DispatchCommand(handler);
        // Ends as the signal would have: its default action, with its status for whoever waits.
        std::signal(byte, SIG_DFL);
        std::raise(byte);
    });
    struct sigaction action {};
    action.sa_handler = Caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
}
