#pragma once

// The exercise file: a short header and the journal, as JSON (docs/EXERCISE-FORMAT.md). Writing and
// reading are functions of bytes alone, so they need no window, and a file is read and checked whole
// before anything of the exercise changes.

#include "SurveyJournal.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ExerciseHeader {
    std::string Program; // "lovremina 1.0.0"
    std::string Saved;   // the date and time, ISO 8601 with the offset
    int ClientWidth = 0;
    int ClientHeight = 0;
};

// Either the journal or, in Russian, the first problem found.
struct ExerciseReading {
    std::optional<SurveyJournal> Journal;
    ExerciseHeader Header;
    std::string Problem;
};

constexpr int kExerciseFormatVersion = 1;
// The largest file read. A long exercise takes some 20 bytes an event: this is three million events.
constexpr std::int64_t kExerciseFileLimit = std::int64_t(64) << 20;
// The line field takes at most this many characters, as QLineEdit does.
constexpr std::size_t kLineTextLimit = 32767;

std::string ExerciseFileText(const SurveyJournal& journal, const ExerciseHeader& header);

// Parses and checks: the header, every event's values and their order.
ExerciseReading ReadExercise(std::string_view bytes);

// Reads a file: only a regular one, at most kExerciseFileLimit bytes, then ReadExercise.
ExerciseReading ReadExerciseFile(const std::string& path);
