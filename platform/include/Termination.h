#pragma once

#include <functional>

// What runs when the process is asked to end from outside: SIGTERM (a logout, a shutdown, kill), SIGHUP
// (the terminal or the session went) or SIGINT (Ctrl+C in the terminal that started it). The handler
// runs on the event loop's thread, through the dispatch, and the process then ends as the signal would
// have ended it, so whoever waits on it sees the same status. Set once, before the loop runs.
void OnTerminationSignal(std::function<void()> handler);
