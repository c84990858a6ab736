#pragma once

#include <exception>
#include <string>

// The default error box: a modal box titled "Error" with a critical icon and the error's message as
// plain text, ended with a full stop. A long quotation in the message is shown shortened in the
// middle, and the whole message goes to screen readers. Returns when the user presses OK.
void ShowErrorBox(const std::exception& error);

// The message as the error box shows it: a full stop is added unless the last character already sorts
// at or below ".".
std::string MessageWithFullStop(const std::string& message);
