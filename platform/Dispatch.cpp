#include "Dispatch.h"

#include "ErrorBox.h"
#include "Exception.h"
#include "TApplication.h"

#include <utility>

namespace {

const char* const kUnknownErrorMessage = "Unexpected error";

// Whether an error box is open. Timers keep ticking under it, and a tick that fails every time would
// otherwise open a box over the box on every tick; such errors are dropped while the user has not yet
// answered the one before.
bool g_errorBoxOpen = false;

std::function<void(const std::exception&)>& Reporter() {
    static std::function<void(const std::exception&)> reporter;
    return reporter;
}

template <class Run> void Guarded(const Run& run) {
    try {
        run();
    } catch (const std::exception& error) {
        ReportError(error);
    } catch (...) {
        ReportError(Exception(kUnknownErrorMessage));
    }
}

} // namespace

void ReportError(const std::exception& error) {
    if (g_errorBoxOpen) {
        return;
    }
    g_errorBoxOpen = true;
    struct Closed {
        Closed() = default;
        Closed(const Closed&) = delete;
        Closed& operator=(const Closed&) = delete;
        ~Closed() { g_errorBoxOpen = false; }
    } closed;
    if (Reporter()) {
        Reporter()(error);
    } else if (Application) {
        Application->HandleException(error);
    } else {
        ShowErrorBox(error);
    }
}

void DispatchEvent(const TNotifyEvent& handler, TObject* sender) {
    if (handler) {
        Guarded([&] { handler(sender); });
    }
}

void DispatchCommand(const std::function<void()>& command) {
    if (command) {
        Guarded(command);
    }
}

void SetErrorReporter(std::function<void(const std::exception&)> reporter) {
    Reporter() = std::move(reporter);
}
