#pragma once

// Numbers in the program's JSON files: written as the shortest text that reads back as the same double,
// so a file read again gives the same bits, and read only within the limits the reader states, in the
// words every reader's refusal uses.

#include <QJsonValue>

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

inline void AppendShortestNumber(std::string& out, double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

inline std::string ShortestNumberText(double value) {
    std::string text;
    AppendShortestNumber(text, value);
    return text;
}

// Why a value is not a finite number from lo to hi, said of what; nothing when it is one.
inline std::optional<std::string> NumberProblem(double number, double lo, double hi,
                                                const std::string& what) {
    if (!std::isfinite(number) || number < lo || number > hi) {
        return what + " " + ShortestNumberText(number) + " вне пределов от " + ShortestNumberText(lo) +
               " до " + ShortestNumberText(hi);
    }
    return std::nullopt;
}

inline std::optional<std::string> NumberProblem(const QJsonValue& value, double lo, double hi,
                                                const std::string& what) {
    if (!value.isDouble()) {
        return what + " — не число";
    }
    return NumberProblem(value.toDouble(), lo, hi, what);
}
