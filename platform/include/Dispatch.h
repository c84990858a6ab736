#pragma once

#include "TComponent.h"

#include <exception>
#include <functional>

// The one way into the program's own code from the event loop. Qt does not let exceptions cross its
// loop, so whatever a handler throws stops here and goes to the application's error box; the loop goes
// on. Anything thrown that is not a std::exception shows a generic message. While an error box is open,
// further errors (from timers, which tick on under it) are dropped rather than stacked.

// Runs a control's event handler.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

// Runs a command the user started (a key, a menu entry, a button of a secondary window).
void DispatchCommand(const std::function<void()>& command);

// Shows an error that was caught rather than thrown (a failed write the caller goes on after) in the
// same box, under the same rule of one box at a time.
void ReportError(const std::exception& error);

// A process without windows (a headless trainee) reports errors through this instead of a box; the
// one-at-a-time rule holds as for the box. None by default.
void SetErrorReporter(std::function<void(const std::exception&)> reporter);
