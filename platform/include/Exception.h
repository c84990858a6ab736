#pragma once

#include <stdexcept>
#include <string>

// Errors raised by event operations. They are never caught by the operations themselves: the
// application's default handler shows Message() in a box and the event loop goes on.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message), m_message(message) {}
    // The whole message. what() stops at the first NUL, and a message may quote a text the user
    // typed, which can hold one.
    const std::string& Message() const { return m_message; }

private:
    std::string m_message;
};

// A text that a number conversion could not read.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
